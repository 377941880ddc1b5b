// libFuzzer's entry points for one target, named at build time by NUVREL_FUZZ_ENTRY.

#include "Targets.h"

#include "platform/vcl/Forms.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives as long as the process: the widgets of a layout need it.
    static TQtApplication* app = new TQtApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::NUVREL_FUZZ_ENTRY(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
