#pragma once

#include <cstddef>
#include <cstdint>

// One entry per parser of bytes from outside the program. The libFuzzer targets and the
// corpus replay test call the same functions; each takes any bytes and returns 0.
struct FuzzTarget
{
    const char *name;   // also the corpus folder under tests/fuzz/corpus
    int (*entry)(const uint8_t *data, size_t size);
    size_t maxLen;      // the format's own limit, or what is worth trying
};

int fuzzNodeReply(const uint8_t *data, size_t size);
int fuzzVencAttrReply(const uint8_t *data, size_t size);
int fuzzProjectPackage(const uint8_t *data, size_t size);
int fuzzSwitchStore(const uint8_t *data, size_t size);
int fuzzPageFile(const uint8_t *data, size_t size);
int fuzzSyncFrames(const uint8_t *data, size_t size);
int fuzzDbTransfer(const uint8_t *data, size_t size);

// Every target, ending with a null name.
extern const FuzzTarget kFuzzTargets[];
const FuzzTarget *findFuzzTarget(const char *name);

// Sets up what every entry needs once per process: an application object when none
// exists, HOME and the working folder inside a private sandbox, quiet Qt messages.
void fuzzInitOnce();
// Removes the sandbox and the temporary database, for a run that ends (the corpus replay);
// the objects stay, as threads of the program may still hold them until exit.
void fuzzRemoveFiles();
