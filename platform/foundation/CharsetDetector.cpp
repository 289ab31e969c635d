/*
 * Runs ICU's detector once over the bytes and returns its best match. Each step runs only if the
 * one before it succeeded, and the detector is closed on every path after it opens.
 */
#include "platform/foundation/CharsetDetector.h"

#include <unicode/ucsdet.h>

namespace foundation {

std::optional<CharsetDetector::Match> CharsetDetector::detect(std::string_view bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&status);
    if (U_FAILURE(status))
        return std::nullopt;
    std::optional<Match> result;
    status = U_ZERO_ERROR;
    ucsdet_setText(detector, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_SUCCESS(status)) {
        status = U_ZERO_ERROR;
        const UCharsetMatch* match = ucsdet_detect(detector, &status);
        if (U_SUCCESS(status) && match) {
            status = U_ZERO_ERROR;
            const char* name = ucsdet_getName(match, &status);
            // A status of its own, so a failed confidence reading gives 0 instead of losing the
            // name.
            UErrorCode confidenceStatus = U_ZERO_ERROR;
            int confidence = ucsdet_getConfidence(match, &confidenceStatus);
            if (U_SUCCESS(status) && name)
                result = Match { name, U_SUCCESS(confidenceStatus) ? confidence : 0 };
        }
    }
    // The match belongs to the detector, so its name must be copied into the result before this.
    ucsdet_close(detector);
    return result;
}

} // namespace foundation
