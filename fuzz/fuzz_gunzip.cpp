/*
 * Runs gunzip over arbitrary bytes and drops its result, so only crashes and sanitizer reports
 * matter.
 */
#include "app/TarGz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QByteArray output;
    QString error;
    gunzip(input, &output, &error);
    return 0;
}
