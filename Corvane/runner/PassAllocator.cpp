#include "runner/PassAllocator.h"

#include <atomic>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <vector>

namespace corvane {

namespace {

// Every block starts with a header that holds its size, so a free knows which
// list it belongs to; 64 bytes keep the payload aligned as ONNX Runtime wants.
constexpr size_t headerBytes = 64;

std::atomic<qint64> systemBlocks{0};

struct Header {
    size_t size;
};

void* systemAlloc(size_t size) {
    const size_t total = (headerBytes + size + headerBytes - 1) / headerBytes * headerBytes;
    void* raw = std::aligned_alloc(headerBytes, total);
    if (!raw)
        return nullptr;
    ++systemBlocks;
    static_cast<Header*>(raw)->size = size;
    return static_cast<char*>(raw) + headerBytes;
}

void systemFree(void* block) { std::free(static_cast<char*>(block) - headerBytes); }

size_t blockSize(void* block) { return reinterpret_cast<Header*>(static_cast<char*>(block) - headerBytes)->size; }

// Sizes are rounded up to classes four to a doubling (at most a quarter
// wasted), so the feature maps of neighbouring layers share blocks.
size_t sizeClass(size_t size) {
    if (size <= 4096)
        return 4096;
    const int bits = 63 - __builtin_clzll(size);
    const size_t step = std::max<size_t>(4096, size_t{1} << (bits - 2));
    return (size + step - 1) / step * step;
}

// The blocks a pass thread keeps, by size class. What the thread holds (in
// use and kept) never exceeds the most it had in use at once: a block that
// doesn't fit makes room by returning kept blocks of other classes.
struct KeptBlocks {
    bool active = false;
    size_t inUse = 0, bytes = 0, peak = 0;
    std::map<size_t, std::vector<void*>> byClass;

    ~KeptBlocks() {
        for (auto& [size, blocks] : byClass)
            for (void* b : blocks)
                systemFree(b);
    }
    // The smallest kept block that fits serves, however much larger: its pages
    // are faulted in already, and it counts as in use at its own size. Only when
    // none fits is room made and a new block taken from the system.
    void* take(size_t cls) {
        void* b = nullptr;
        size_t got = cls;
        if (auto it = byClass.lower_bound(cls); it != byClass.end()) {
            got = it->first;
            b = pop(it);
        } else {
            const size_t room = peak > inUse + cls ? peak - inUse - cls : 0;
            while (bytes > room)
                returnLargest();
            b = systemAlloc(cls);
            if (!b)
                return nullptr;
        }
        inUse += got;
        peak = std::max(peak, inUse + bytes);
        return b;
    }
    void keep(void* block) {
        const size_t cls = blockSize(block);
        inUse -= std::min(inUse, cls);
        byClass[cls].push_back(block);
        bytes += cls;
    }
    // The kept lists hold no empty entries.
    void* pop(std::map<size_t, std::vector<void*>>::iterator it) {
        void* b = it->second.back();
        it->second.pop_back();
        bytes -= it->first;
        if (it->second.empty())
            byClass.erase(it);
        return b;
    }
    void returnLargest() { systemFree(pop(std::prev(byClass.end()))); }
};

thread_local KeptBlocks kept;

void* ORT_API_CALL allocate(OrtAllocator*, size_t size) {
    return kept.active ? kept.take(sizeClass(size)) : systemAlloc(size);
}

// A session's tensors live and die within its pass, on its thread; blocks
// freed elsewhere go back to the system at once.
void ORT_API_CALL release(OrtAllocator*, void* block) {
    if (!block)
        return;
    if (kept.active)
        kept.keep(block);
    else
        systemFree(block);
}

const OrtMemoryInfo* ORT_API_CALL memoryInfo(const OrtAllocator*) {
    static const Ort::MemoryInfo info = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeDefault);
    return info;
}

struct Allocator : OrtAllocator {
    Allocator() : OrtAllocator{} {
        version = ORT_API_VERSION;
        Alloc = allocate;
        Free = release;
        Info = memoryInfo;
        Reserve = allocate;  // initialisers: taken from the system on the loading thread
    }
};

}  // namespace

OrtAllocator* PassAllocator::instance() {
    static Allocator allocator;
    return &allocator;
}

void PassAllocator::keepBlocksOnThisThread() { kept.active = true; }

qint64 PassAllocator::keptBytesOnThisThread() { return static_cast<qint64>(kept.bytes); }

qint64 PassAllocator::systemAllocations() { return systemBlocks.load(); }

}  // namespace corvane
