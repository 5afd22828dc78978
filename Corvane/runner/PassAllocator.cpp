#include "runner/PassAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sanitizer/asan_interface.h>
#include <vector>

namespace corvane {

namespace {

// Every block starts with a header that holds its size and the pass thread
// whose counts it belongs to (0: none), so a free knows which list it joins;
// 64 bytes keep the payload aligned as ONNX Runtime wants.
constexpr size_t headerBytes = 64;

std::atomic<qint64> systemBlocks{0};

struct Header {
    size_t size;
    quint64 owner;
};

Header& headerOf(void* block) { return *reinterpret_cast<Header*>(static_cast<char*>(block) - headerBytes); }

void* systemAlloc(size_t size, quint64 owner) {
    const size_t total = (headerBytes + size + headerBytes - 1) / headerBytes * headerBytes;
    void* raw = std::aligned_alloc(headerBytes, total);
    if (!raw)
        return nullptr;
    ++systemBlocks;
    *static_cast<Header*>(raw) = Header{size, owner};
    return static_cast<char*>(raw) + headerBytes;
}

void systemFree(void* block) { std::free(static_cast<char*>(block) - headerBytes); }

struct KeptBlocks;

// The pass threads alive, by serial number (never reused, so a block of a
// thread that has ended names no other): a block freed on another thread goes
// back to the system and is taken off its owner's count here.
struct Owners {
    std::mutex mutex;
    std::map<quint64, KeptBlocks*> alive;
    std::atomic<quint64> last{0};
};

// Never destroyed: a pass thread that a stop left in its pass may end while
// the program's statics go, and its kept blocks then still leave this list.
Owners& owners() {
    static auto* o = new Owners;
    return *o;
}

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
    quint64 id = 0;  // 0 until the thread becomes a pass thread
    size_t inUse = 0, bytes = 0, peak = 0;
    // Bytes of this thread's blocks freed on other threads, not yet off inUse.
    std::atomic<size_t> freedElsewhere{0};
    std::map<size_t, std::vector<void*>> byClass;

    void activate() {
        if (id)
            return;
        Owners& o = owners();
        id = ++o.last;
        std::lock_guard lock(o.mutex);
        o.alive[id] = this;
    }
    ~KeptBlocks() {
        if (id) {
            Owners& o = owners();
            std::lock_guard lock(o.mutex);
            o.alive.erase(id);
        }
        for (auto& [size, blocks] : byClass)
            for (void* b : blocks) {
                ASAN_UNPOISON_MEMORY_REGION(b, size);
                systemFree(b);
            }
    }
    // The smallest kept block that fits serves, however much larger: its pages
    // are faulted in already, and it counts as in use at its own size. Only when
    // none fits is room made and a new block taken from the system.
    void* take(size_t cls) {
        inUse -= std::min(inUse, freedElsewhere.exchange(0));
        void* b = nullptr;
        size_t got = cls;
        if (auto it = byClass.lower_bound(cls); it != byClass.end()) {
            got = it->first;
            b = pop(it);
        } else {
            const size_t room = peak > inUse + cls ? peak - inUse - cls : 0;
            while (bytes > room)
                returnLargest();
            b = systemAlloc(cls, id);
            if (!b)
                return nullptr;
        }
        // A kept block is poisoned while it waits: a use after its free is an error there too.
        ASAN_UNPOISON_MEMORY_REGION(b, got);
        inUse += got;
        peak = std::max(peak, inUse + bytes);
        return b;
    }
    void keep(void* block) {
        const size_t cls = headerOf(block).size;
        inUse -= std::min(inUse, cls);
        byClass[cls].push_back(block);
        bytes += cls;
        ASAN_POISON_MEMORY_REGION(block, cls);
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
    void returnLargest() {
        const size_t cls = std::prev(byClass.end())->first;
        void* b = pop(std::prev(byClass.end()));
        ASAN_UNPOISON_MEMORY_REGION(b, cls);
        systemFree(b);
    }
};

thread_local KeptBlocks kept;

// A block of a pass thread freed on another thread: off its owner's count (when
// the owner is still alive), back to the system.
void releaseForeign(void* block) {
    const Header h = headerOf(block);
    if (h.owner) {
        Owners& o = owners();
        std::lock_guard lock(o.mutex);
        if (const auto it = o.alive.find(h.owner); it != o.alive.end())
            it->second->freedElsewhere += h.size;
    }
    systemFree(block);
}

void* ORT_API_CALL allocate(OrtAllocator*, size_t size) {
    return kept.id ? kept.take(sizeClass(size)) : systemAlloc(size, 0);
}

// A session's tensors live and die within its pass, on its thread, which keeps
// them; any other block goes back to the system at once.
void ORT_API_CALL release(OrtAllocator*, void* block) {
    if (!block)
        return;
    if (kept.id && headerOf(block).owner == kept.id)
        kept.keep(block);
    else
        releaseForeign(block);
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

void PassAllocator::keepBlocksOnThisThread() { kept.activate(); }

qint64 PassAllocator::keptBytesOnThisThread() { return static_cast<qint64>(kept.bytes); }

qint64 PassAllocator::peakBytesOnThisThread() { return static_cast<qint64>(kept.peak); }

qint64 PassAllocator::systemAllocations() { return systemBlocks.load(); }

qint64 PassAllocator::inUseBytesOnThisThread() {
    kept.inUse -= std::min(kept.inUse, kept.freedElsewhere.exchange(0));
    return static_cast<qint64>(kept.inUse);
}

}  // namespace corvane
