// Runs an ONNX model once on the engine the application ships, for the build's
// model tools (the 8-bit calibration and its quality check):
//
//   corvane_model_probe <model.onnx> <input.f32> <output folder>
//
// The input is one NCHW float tensor: its four dimensions as little-endian
// int32 values, then the values (the tools' .f32 files). Every graph output is
// written to "<folder>/<i>.f32" in the graph's order: its rank as an int32,
// its dimensions, then the values. The pass's CPU time goes to the standard
// output as "cpu=<seconds>" (the session is made and warmed up first).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <onnxruntime_cxx_api.h>  // with ORT_API_MANUAL_INIT, as the runner

namespace {

bool readInput(const char* path, std::vector<int64_t>& shape, std::vector<float>& data) {
    std::ifstream in(path, std::ios::binary);
    int32_t dims[4];
    if (!in.read(reinterpret_cast<char*>(dims), sizeof dims))
        return false;
    size_t count = 1;
    for (int32_t d : dims) {
        shape.push_back(d);
        count *= static_cast<size_t>(d);
    }
    data.resize(count);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(count * 4)));
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool writeOutput(const std::string& path, const Ort::Value& value) {
    const auto info = value.GetTensorTypeAndShapeInfo();
    const auto shape = info.GetShape();
    std::ofstream out(path, std::ios::binary);
    const int32_t rank = static_cast<int32_t>(shape.size());
    out.write(reinterpret_cast<const char*>(&rank), 4);
    for (int64_t d : shape) {
        const int32_t d32 = static_cast<int32_t>(d);
        out.write(reinterpret_cast<const char*>(&d32), 4);
    }
    out.write(reinterpret_cast<const char*>(value.GetTensorData<float>()),
              static_cast<std::streamsize>(info.GetElementCount() * 4));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <model.onnx> <input.f32> <output folder>\n", argv[0]);
        return 2;
    }
    const OrtApi* api = OrtGetApiBase()->GetApi(ORT_API_VERSION);
    if (!api) {
        std::fprintf(stderr, "the engine library lacks API version %d\n", ORT_API_VERSION);
        return 1;
    }
    Ort::InitApi(api);
    try {
        std::vector<int64_t> shape;
        std::vector<float> data;
        if (!readInput(argv[2], shape, data)) {
            std::fprintf(stderr, "can't read %s\n", argv[2]);
            return 1;
        }
        Ort::Env env(ORT_LOGGING_LEVEL_ERROR, "probe");
        Ort::SessionOptions options;
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        // One thread, as the runner's sessions run: its CPU time is the work, no spinning.
        options.SetIntraOpNumThreads(1);
        Ort::Session session(env, argv[1], options);
        Ort::AllocatorWithDefaultOptions allocator;
        const auto inputName = session.GetInputNameAllocated(0, allocator);
        std::vector<Ort::AllocatedStringPtr> outputNames;
        std::vector<const char*> outputs;
        for (size_t i = 0; i < session.GetOutputCount(); ++i) {
            outputNames.push_back(session.GetOutputNameAllocated(i, allocator));
            outputs.push_back(outputNames.back().get());
        }
        const auto memory = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeDefault);
        Ort::Value input =
            Ort::Value::CreateTensor<float>(memory, data.data(), data.size(), shape.data(), shape.size());
        const char* inputs[] = {inputName.get()};
        // The first pass lays out the memory; the second is the one timed.
        auto values = session.Run(Ort::RunOptions{nullptr}, inputs, &input, 1, outputs.data(), outputs.size());
        const double cpu0 = cpuSeconds();
        values = session.Run(Ort::RunOptions{nullptr}, inputs, &input, 1, outputs.data(), outputs.size());
        std::printf("cpu=%.4f\n", cpuSeconds() - cpu0);
        for (size_t i = 0; i < values.size(); ++i)
            if (!writeOutput(std::string(argv[3]) + "/" + std::to_string(i) + ".f32", values[i])) {
                std::fprintf(stderr, "can't write output %zu\n", i);
                return 1;
            }
    } catch (const Ort::Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
