// Saves sampleLibrary(0), sampleLibrary(1), ... into the store at argv[1] until killed,
// printing each generation once its save has completed.

#include "data/local_store.h"
#include "data/wait.h"
#include "sample_library.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: store_writer ROOT\n");
        return 2;
    }
    velmo::LocalStore store(QString::fromLocal8Bit(argv[1]));
    for (int generation = 0;; ++generation) {
        velmo::waitFor(store.save(velmo::test::sampleLibrary(generation)));
        std::printf("%d\n", generation);
        std::fflush(stdout);
    }
}
