// Saves notes until it is killed, for the test that kills saves at random
// points:  notes_save_loop FOLDER COUNT
// Writes one byte to standard output when it starts saving, then saves note
// i % COUNT with the text (i / COUNT) % 2, for i = 0, 1, ...
#include "notes_durability_texts.h"
#include "viewer/core/picture_notes.h"

#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    // Never outlives the test that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int notes = argc == 3 ? std::atoi(argv[2]) : 0;
    if (notes < 1)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString texts[2] = {vistrel::test::DurabilityText(0), vistrel::test::DurabilityText(1)};
    if (::write(STDOUT_FILENO, "r", 1) != 1)
        return 2;
    try {
        for (long i = 0; i < 1000000; ++i)
            vistrel::WriteNotesFile(vistrel::test::DurabilityNotePath(folder, int(i % notes)),
                                    texts[(i / notes) % 2]);
    } catch (const vistrel::NotesFileError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
