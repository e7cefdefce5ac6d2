#ifndef NCPFUZZTARGETS_H
#define NCPFUZZTARGETS_H

#include <cstddef>
#include <cstdint>

// Fuzz targets of the old web service's reply handling, in the form a
// libFuzzer driver calls (LLVMFuzzerTestOneInput). Each returns 0, and
// aborts when an invariant the code promises does not hold.

// NCP software-list reader: every text field of every record is terminated
// and valid UTF-8; the record's type is the one asked for, its lanId the
// language asked for; every listed software has a history list.
int fuzzNcpSoftList(const uint8_t* data, size_t size);

// NCP serial-number reader: a rejected reply leaves the list empty.
int fuzzNcpSerialList(const uint8_t* data, size_t size);

// The client's reply handling: a content-disposition value names a file in
// the "Update" folder or none, never one outside it or a list file.
int fuzzContentDisposition(const uint8_t* data, size_t size);

#endif
