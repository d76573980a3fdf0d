#include "browser/core/scrambler.h"

#include <gtest/gtest.h>

#include <random>

namespace vistrel {
namespace {

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

struct Vector {
    const char* name;
    QByteArray fileBytes;
    quint16 key;
    QByteArray password;
};

// Worked by hand from the rule, multiplier 0x9EF5 = 40693, addend 0x3039 = 12345:
//  - "AB", key 0x7A3D: 0x41 ^ 0x7A = 0x3B; s = (31293 + 65) * 40693 + 12345
//    = 1276063439 = 0x2ECF mod 65536; 0x42 ^ 0x2E = 0x6C.
//  - three zero bytes, key 0: 0x00 ^ 0x00 = 0x00; s = 0 * 40693 + 12345 = 0x3039;
//    0x00 ^ 0x30 = 0x30; s = 12345 * 40693 + 12345 = 502367430 = 0x84C6 mod 65536;
//    0x00 ^ 0x84 = 0x84.
//  - 0xFF 0xFF, key 0xFFFF (s + b passes 16 bits): 0xFF ^ 0xFF = 0x00;
//    s = 65790 * 40693 + 12345 = 2677204815 = 0xE74F mod 65536; 0xFF ^ 0xE7 = 0x18.
const Vector HandVectors[] = {
    {"AB", bytes({0x41, 0x42}), 0x7A3D, bytes({0x3B, 0x6C})},
    {"Zeros", bytes({0, 0, 0}), 0x0000, bytes({0x00, 0x30, 0x84})},
    {"Wrap", bytes({0xFF, 0xFF}), 0xFFFF, bytes({0x00, 0x18})},
};

class ScramblerVectorTest : public ::testing::TestWithParam<Vector> {};

TEST_P(ScramblerVectorTest, ScrambleTextGivesTheWorkedBytes) {
    const Vector& v = GetParam();
    EXPECT_EQ(ScrambleText(v.fileBytes, v.key).toHex(), v.password.toHex());
}

TEST_P(ScramblerVectorTest, ScrambleForFileGivesBackTheFileBytes) {
    const Vector& v = GetParam();
    EXPECT_EQ(ScrambleForFile(v.password, v.key).toHex(), v.fileBytes.toHex());
}

INSTANTIATE_TEST_SUITE_P(HandWorked, ScramblerVectorTest, ::testing::ValuesIn(HandVectors),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ScramblerTest, ConstantsAreTheDocumentedOnes) {
    // Changing any of these makes every existing password file unreadable.
    EXPECT_EQ(DefaultFolderPasswordKey, 0x7A3D);
    EXPECT_EQ(ScramblerMultiplier, 0x9EF5);
    EXPECT_EQ(ScramblerAddend, 0x3039);
}

TEST(ScramblerTest, EmptyTextStaysEmpty) {
    EXPECT_TRUE(ScrambleText(QByteArray(), DefaultFolderPasswordKey).isEmpty());
    EXPECT_TRUE(ScrambleForFile(QByteArray(), DefaultFolderPasswordKey).isEmpty());
}

TEST(ScramblerTest, StateAdvancesWithTheInputByte) {
    // Same first byte, different second input: the second output differs only
    // through the input itself, since the state after byte one is the same.
    const QByteArray a = ScrambleText(bytes({0x10, 0x00, 0x00}), 0x1234);
    const QByteArray b = ScrambleText(bytes({0x10, 0x01, 0x00}), 0x1234);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(static_cast<quint8>(a[1]) ^ static_cast<quint8>(b[1]), 0x01);
    EXPECT_NE(a[2], b[2]); // the state took the different input byte
}

TEST(ScramblerTest, RoundTripsEveryByteValueAndEveryEdgeKey) {
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    for (quint16 key : {quint16(0), quint16(1), quint16(0x00FF), quint16(0xFF00), quint16(0xFFFF),
                        DefaultFolderPasswordKey}) {
        const QByteArray file = ScrambleForFile(all, key);
        ASSERT_EQ(file.size(), all.size());
        EXPECT_EQ(ScrambleText(file, key), all) << "key " << key;
        EXPECT_NE(file, all) << "key " << key;
    }
}

TEST(ScramblerTest, RoundTripsRandomTexts) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(1, 1000);
    std::uniform_int_distribution<int> keys(0, 0xFFFF);
    for (int round = 0; round < 200; ++round) {
        QByteArray text;
        const int n = length(random);
        for (int i = 0; i < n; ++i)
            text.append(static_cast<char>(byte(random)));
        const auto key = static_cast<quint16>(keys(random));
        EXPECT_EQ(ScrambleText(ScrambleForFile(text, key), key), text) << "round " << round;
        EXPECT_EQ(ScrambleForFile(ScrambleText(text, key), key), text) << "round " << round;
    }
}

TEST(ScramblerTest, DifferentKeysGiveDifferentFiles) {
    const QByteArray password("secret");
    EXPECT_NE(ScrambleForFile(password, 1), ScrambleForFile(password, 2));
    EXPECT_NE(ScrambleText(ScrambleForFile(password, 1), 2), password);
}

} // namespace
} // namespace vistrel
