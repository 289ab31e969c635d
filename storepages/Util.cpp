/*
 * Both digests hash the view asCString builds, so texts that differ only after a NUL share a
 * digest.
 */
#include "storepages/Util.h"

#include "platform/foundation/Crypto.h"

namespace {

std::string_view asCString(const std::string& text) { return std::string_view(text.c_str()); }

} // namespace

std::string Util::md5Hash(const std::string& text) { return foundation::Crypto::md5Hex(asCString(text)); }

std::string Util::sha1(const std::string& text) { return foundation::Crypto::sha1Hex(asCString(text)); }
