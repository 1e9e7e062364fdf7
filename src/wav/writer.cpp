#include "wav/writer.h"

namespace wav {

void Writer::checkComplete() {
    if (written_ != promised_)
        fail("the result ended after " + std::to_string(written_) + " of " +
             std::to_string(promised_) + " samples");
}

} // namespace wav
