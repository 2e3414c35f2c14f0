// Runs a fuzz target's LLVMFuzzerTestOneInput over every file of the folders given, so that the
// seed corpora run as ordinary tests in the normal build.

#include <QDirIterator>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// A target that sends its input to a server defines this: how many inputs were answered.
extern "C" int velmoFuzzAnswered() __attribute__((weak));
// Tells a target that the seeds run, not the fuzzer.
extern "C" const int velmoFuzzSeedRun = 1;

int main(int argc, char **argv)
{
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        QDirIterator it(QString::fromLocal8Bit(argv[i]), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
            ++count;
        }
    }
    std::printf("%d inputs\n", count);
    if (count == 0) {
        std::fprintf(stderr, "no input was fed: the corpus is missing or empty\n");
        return 1;
    }
    if (velmoFuzzAnswered) {
        const int answered = velmoFuzzAnswered();
        std::printf("%d answered\n", answered);
        if (answered < count) {
            std::fprintf(stderr, "%d of %d inputs got no answer\n", count - answered, count);
            return 1;
        }
    }
    return 0;
}
