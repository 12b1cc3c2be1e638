#include "services/batch_hashing.h"

namespace qln {

void hash_batch(size_t count, const std::function<std::optional<HashRequest>(size_t index)>& request,
                const std::function<void(size_t index, HashOutcome* outcome)>& deliver,
                const BatchOptions& options) {
    for (size_t i = 0; i < count; ++i) {
        std::optional<HashRequest> r = request(i);
        if (!r) {
            deliver(i, nullptr);
            continue;
        }
        ProgressCallback progress;
        if (options.progress) progress = [&options, i](uint64_t done, uint64_t size) { options.progress(i, done, size); };
        HashOutcome outcome = compute_file_hashes(*r, progress, options.cancel, options.opener);
        deliver(i, &outcome);
    }
}

}  // namespace qln
