#pragma once
// The memory of the runner's inference passes. A session's passes repeat the
// same shapes: from its second pass on, ONNX Runtime asks for one block laid
// out for the whole pass, then the same few small ones. Handing those back to
// the system after every pass and faulting fresh pages in for the next made a
// dozen threads spend more time in the kernel than in the network, while ONNX
// Runtime's own arena, shared by all sessions, fragmented to half as much again
// as the plan. Here a block freed on a pass thread is kept for that thread's
// next passes, and what a thread holds never exceeds the most it had in use at
// once — what PassLayout plans for a session. Blocks of other threads
// (loading, prepacked weights) come from and go straight back to the system,
// and so does a pass thread's block freed on another thread (an output handed
// to a lane): its header names its owner, whose count it then leaves. Under
// AddressSanitizer a kept block is poisoned until it serves again.

#include <QtGlobal>
#include <onnxruntime_cxx_api.h>

namespace corvane {

class PassAllocator {
public:
    PassAllocator() = delete;

    // The allocator every runner session shares (registered with the
    // environment; sessions opt in with "session.use_env_allocators").
    static OrtAllocator* instance();

    // Marks the calling thread as a pass thread: its freed blocks are kept for
    // its next passes and go back to the system when the thread ends.
    static void keepBlocksOnThisThread();
    // Bytes the calling thread keeps for its next passes.
    static qint64 keptBytesOnThisThread();
    // The most the calling thread has held at once (in use and kept): a pass's
    // real memory, as the compilation measures it.
    static qint64 peakBytesOnThisThread();
    // Bytes of the calling thread's blocks in use, wherever they are freed (for tests).
    static qint64 inUseBytesOnThisThread();
    // Blocks taken from the system so far by every thread (for tests and benches).
    static qint64 systemAllocations();
};

}  // namespace corvane
