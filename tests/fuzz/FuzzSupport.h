#pragma once
// Shared set-up of the fuzz targets: an offscreen application (widgets
// for the instruments), silent Qt messages, and a check that stops the run
// with a message when an invariant of a decoder does not hold.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace scada::fuzz {

// Called from LLVMFuzzerInitialize: creates the application once.
void Init(int *argc, char ***argv);

inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A finding: prints what and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Finding(const char *what);

inline void Expect(bool ok, const char *what)
{
    if (!ok)
        Finding(what);
}

} // namespace scada::fuzz
