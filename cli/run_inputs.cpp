#include "cli/run_inputs.h"

namespace qln {
namespace {

// Standard input as a file of a run, counting the bytes it gives.
class CountedInput : public InputFile {
public:
    CountedInput(std::unique_ptr<InputFile> inner, std::atomic<uint64_t>& count)
        : inner_(std::move(inner)), count_(count) {}
    bool read(uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        const bool ok = inner_->read(buffer, length, got, error);
        if (ok) count_ += got;
        return ok;
    }
    uint64_t size() override { return inner_->size(); }

private:
    std::unique_ptr<InputFile> inner_;
    std::atomic<uint64_t>& count_;
};

}  // namespace

bool RunInputs::claim_standard_input() {
    if (claimed_) return false;
    claimed_ = true;
    return true;
}

std::unique_ptr<InputFile> RunInputs::open(const std::u16string& path, uint32_t& error) {
    if (path != u"-") return open_with(opener_, path, error);
    std::unique_ptr<InputFile> in = opener_ ? opener_(path, error) : open_standard_input();
    return in ? std::make_unique<CountedInput>(std::move(in), standard_input_bytes_) : nullptr;
}

}  // namespace qln
