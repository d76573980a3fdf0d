// A FIFO or a device named like a picture is refused at once by the probe and
// by every reader, never waited on.
#include "formats/common/decode_error.h"
#include "formats/registry/format_registry.h"
#include "formats/registry/load_picture.h"
#include "formats/registry/picture_loader.h"
#include "registry_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel::formats {
namespace {

// The device is /dev/null: a reader that read a device to its end would
// never stop on /dev/zero.
enum class Special { Fifo, DeviceLink };

void PrintTo(Special special, std::ostream* os) {
    *os << (special == Special::Fifo ? "FIFO" : "link to /dev/null");
}

struct Route {
    const char* name;
    const char* fileName;
    std::function<void(const QString&)> open;
};

const Route Routes[] = {
    {"Probe", "x.jpg", [](const QString& path) { FormatRegistry().ProbeContent(path); }},
    {"LoadPicture", "x.jpg", [](const QString& path) { LoadPicture(path); }},
    {"JpegReader", "x.jpg", [](const QString& path) { GlobalPictureLoader().loadByExtension(path); }},
    {"QtBitmapReader", "x.bmp", [](const QString& path) { GlobalPictureLoader().loadByExtension(path); }},
    {"QtIconReader", "x.ico", [](const QString& path) { GlobalPictureLoader().loadByExtension(path); }},
    {"MetafilePlayer", "x.wmf", [](const QString& path) { GlobalPictureLoader().loadByExtension(path); }},
    {"Decoder", "x.pcx", [](const QString& path) { GlobalPictureLoader().loadByExtension(path); }},
    {"TiffDecoder", "x.tif", [](const QString& path) { GlobalPictureLoader().loadByExtension(path); }},
};

void PrintTo(const Route& route, std::ostream* os) {
    *os << route.name << " on " << route.fileName;
}

struct Outcome {
    bool waited = false; // the call sat on the FIFO until the test wrote to it
    bool refused = false;
    DecodeCause cause = DecodeCause::Io;
    QString message;
};

// Runs the call on another thread. Should it still run after ten seconds, it
// waits on the FIFO: opening and closing the FIFO's writing end lets it go,
// as often as it opens the FIFO again, so no thread stays blocked.
Outcome RunGuarded(const std::function<void()>& call, const QString& fifo) {
    std::future<Outcome> done = std::async(std::launch::async, [&call] {
        Outcome outcome;
        try {
            call();
        } catch (const DecodeError& e) {
            outcome.refused = true;
            outcome.cause = e.cause();
            outcome.message = e.message();
        }
        return outcome;
    });
    bool waited = false;
    while (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        waited = true;
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    Outcome outcome = done.get();
    outcome.waited = waited;
    return outcome;
}

class FifoAndDeviceFileTest : public ::testing::TestWithParam<std::tuple<Special, Route>> {
protected:
    void SetUp() override {
        InitializeFormatRegistry();
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

TEST_P(FifoAndDeviceFileTest, IsRefusedAtOnceAsNotARegularFile) {
    const auto& [special, route] = GetParam();
    const QString path = dir.filePath(QString::fromLatin1(route.fileName));
    if (special == Special::Fifo)
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path));
    const Outcome outcome = RunGuarded([&, open = route.open] { open(path); }, path);
    EXPECT_FALSE(outcome.waited);
    ASSERT_TRUE(outcome.refused);
    EXPECT_EQ(outcome.cause, DecodeCause::Io);
    EXPECT_EQ(outcome.message, QStringLiteral("Cannot open file %1. It is not a regular file.").arg(path));
}

INSTANTIATE_TEST_SUITE_P(Routes, FifoAndDeviceFileTest,
                         ::testing::Combine(::testing::Values(Special::Fifo, Special::DeviceLink),
                                            ::testing::ValuesIn(Routes)),
                         [](const ::testing::TestParamInfo<std::tuple<Special, Route>>& p) {
                             return std::string(std::get<0>(p.param) == Special::Fifo ? "Fifo"
                                                                                      : "DeviceLink") +
                                    std::get<1>(p.param).name;
                         });

} // namespace
} // namespace vistrel::formats
