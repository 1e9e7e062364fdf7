#include "wav/writer.h"

namespace wav {

bool Writer::write(const double* x, std::size_t count) {
    if (!error_.empty())
        return false;
    if (put(x, count))
        written_ += count;
    return error_.empty();
}

void Writer::checkComplete() {
    if (written_ != promised_)
        fail("the result ended after " + std::to_string(written_) + " of " +
             std::to_string(promised_) + " samples");
}

} // namespace wav
