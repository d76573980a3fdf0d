// Starts note savers for the test that kills them at random points:
//   notes_save_loop FOLDER COUNT
// For every byte n read from standard input it forks n savers and writes
// their pids (pid_t each) to standard output; each saver saves note i % COUNT
// with the text (i / COUNT) % 2, for i = 0, 1, ..., until it is killed. Once
// all n have ended it writes their wait statuses (int each). Forking from
// here, a process without threads, spares the test a start-up per saver.
#include "notes_durability_texts.h"
#include "viewer/core/picture_notes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void SaveUntilKilled(const QString& folder, int notes, const QString (&texts)[2]) {
    try {
        for (long i = 0; i < 10'000'000; ++i)
            vistrel::WriteNotesFile(vistrel::test::DurabilityNotePath(folder, int(i % notes)),
                                    texts[(i / notes) % 2]);
    } catch (const vistrel::NotesFileError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        ::_exit(1);
    }
    ::_exit(0);
}

} // namespace

int main(int argc, char** argv) {
    // Neither this process nor its savers outlive the test.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int notes = argc == 3 ? std::atoi(argv[2]) : 0;
    if (notes < 1)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString texts[2] = {vistrel::test::DurabilityText(0), vistrel::test::DurabilityText(1)};
    unsigned char count = 0;
    while (vistrel::test::TransferAll(true, STDIN_FILENO, &count, 1)) {
        std::vector<pid_t> pids;
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                SaveUntilKilled(folder, notes, texts);
            }
            pids.push_back(pid);
        }
        std::vector<int> statuses;
        if (!vistrel::test::TransferAll(false, STDOUT_FILENO, pids.data(), pids.size() * sizeof(pid_t)))
            return 2;
        for (const pid_t pid : pids) {
            int status = -1;
            while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            statuses.push_back(status);
        }
        if (!vistrel::test::TransferAll(false, STDOUT_FILENO, statuses.data(), statuses.size() * sizeof(int)))
            return 2;
    }
    return 0;
}
