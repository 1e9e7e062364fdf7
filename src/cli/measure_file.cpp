#include "cli/measure_file.h"

#include "cli/block_size.h"

StatsSummary measureToEnd(wav::Reader& reader) {
    StatsSummary summary;
    reader.readEach(kBlockFrames, [&summary](const double* block, std::size_t count) {
        summary.add(block, count);
    });
    return summary;
}
