// The record files on disk: the container and cipher as another program reads
// them, damaged files, key changes, moving counts, and the device's uid.
#include "tests/stats/StatsFixture.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Keychain.h"
#include "stats/RCDES.h"
#include "stats/RCDefaultsKeys.h"
#include "stats/RCKeyedArchive.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <plist/plist.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>
#include <regex>

using foundation::Value;

namespace {

class RecordFilesTest : public statstest::StatsFixture {
protected:
    // The kept-aside copies of a record file, by name, with their bytes.
    std::map<std::string, std::string> unreadableCopies(const char* fileName) const
    {
        std::map<std::string, std::string> copies;
        const std::string prefix = std::string(fileName) + RCCommon::kUnreadableSuffix;
        for (const auto& entry : std::filesystem::directory_iterator(documents())) {
            const std::string name = entry.path().filename().string();
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The live record file lacks the suffix and is left out.
            if (name.rfind(prefix, 0) == 0)
                copies[name] = foundation::AtomicFile::read(entry.path()).value_or("(unreadable)");
        }
        return copies;
    }
    // "YYYYMMDD-HHMMSS" of the run loop's clock now, in UTC.
    static std::string stamp()
    {
        // Takes the time from the clock that advance() moves, so a test can work out the name of a
        // copy made at the current moment.
        auto seconds = static_cast<std::time_t>(foundation::Date::now().timeIntervalSince1970);
        std::tm utc {};
        gmtime_r(&seconds, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
        return text;
    }
};

// Reads a record file with libplist and OpenSSL only, with the key and vector
// every build of the app has used.
std::optional<std::string> decryptWithOpenSSL(const std::filesystem::path& path)
{
    auto bytes = foundation::AtomicFile::read(path);
    if (!bytes)
        return std::nullopt;
    plist_t archive = nullptr;
    plist_from_bin(bytes->data(), static_cast<uint32_t>(bytes->size()), &archive);
    // The parser leaves the pointer null when the bytes are no binary plist.
    if (!archive)
        return std::nullopt;
    std::string base64;
    plist_t objects = plist_dict_get_item(archive, "$objects");
    // A keyed archive keeps its values in the $objects array, and the root entry under $top is
    // only a UID, an index into that array. The text is therefore reached in two steps.
    plist_t root = plist_dict_get_item(plist_dict_get_item(archive, "$top"), "root");
    uint64_t index = 0;
    plist_get_uid_val(root, &index);
    // libplist allocates the string and the caller must free it. It stays null if the node holds
    // no string, and base64 then stays empty.
    char* text = nullptr;
    plist_get_string_val(plist_array_get_item(objects, static_cast<uint32_t>(index)), &text);
    if (text)
        base64 = text;
    std::free(text);
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(archive, "$archiver")), PLIST_STRING);
    plist_free(archive);

    // Four base64 characters decode to three bytes, so a buffer as long as the text has room to
    // spare.
    std::string cipher(base64.size(), '\0');
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(cipher.data()),
        reinterpret_cast<const unsigned char*>(base64.data()), static_cast<int>(base64.size()));
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as decoded bytes, so each '=' is taken off again. Eight
    // cipher bytes make twelve characters with one '=', which decode to 9 and are cut to 8; an
    // uncut length would not be a whole number of cipher blocks.
    length -= static_cast<int>(std::count(base64.end() - 2, base64.end(), '='));
    cipher.resize(static_cast<size_t>(length));

    // Triple DES takes a 24-byte key and an 8-byte vector, so only the leading part of each longer
    // string counts.
    const std::string key = std::string("ftvecpkft9d9bhhc70lekglb7dnm").substr(0, 24);
    const std::string vector = std::string("hu2nlsdtynv").substr(0, 8);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // One extra block of room, because decryption may write up to a block more than the input it
    // is given.
    std::string plain(cipher.size() + 8, '\0');
    int written = 0;
    int last = 0;
    // The chain stops at the first step that fails. The final step checks the block padding, which
    // is where decryption under a different key usually fails.
    bool ok = EVP_DecryptInit_ex(context, EVP_des_ede3_cbc(), nullptr,
                  reinterpret_cast<const unsigned char*>(key.data()),
                  reinterpret_cast<const unsigned char*>(vector.data()))
        && EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(plain.data()), &written,
            reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(cipher.size()))
        && EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(plain.data()) + written, &last);
    // Freed before the result is looked at, so the failing path releases the context too.
    EVP_CIPHER_CTX_free(context);
    if (!ok)
        return std::nullopt;
    // Drops the padding and the spare block, leaving only the bytes the two steps reported.
    plain.resize(static_cast<size_t>(written + last));
    return plain;
}

TEST_F(RecordFilesTest, recordFilesDecryptWithTheShippedKeyAndVector)
{
    start();
    // The test sets the launch time by hand because the stint is measured from it: 3 s on the
    // clock before background() must give a duration of 3.
    foundation::UserDefaults::standard().setDate(RCDefaultsKeys::kCurrentLaunchTime, foundation::Date::now());
    VOZivEruva::event("a");
    VOZivEruva::event("b");
    VOZivEruva::event("a");
    auto counts = decryptWithOpenSSL(RCCommon::pathForFileName(RCCommon::kActionNewFileName));
    ASSERT_TRUE(counts);
    // Counts are stored as strings, while the duration checked below is a number.
    EXPECT_EQ(Value::parse(*counts), (Value { { "a", "2" }, { "b", "1" } }));
    EXPECT_NE(counts->find('\n'), std::string::npos); // pretty-printed

    advance(3);
    background();
    auto terminates = decryptWithOpenSSL(RCCommon::pathForFileName(RCCommon::kTerminateFileName));
    ASSERT_TRUE(terminates);
    Value records = Value::parse(*terminates);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["duration"], 3);
    EXPECT_TRUE(std::regex_match(records[0]["date"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\d)")));
    EXPECT_TRUE(std::regex_match(records[0]["time"].get<std::string>(), std::regex(R"(\d\d:\d\d:\d\d)")));
}

TEST_F(RecordFilesTest, unreadableFilesReadAsEmptyAndAreKeptAside)
{
    const Value counts = { { "a", "1" } };
    ASSERT_TRUE(RCCommon::saveDictionaryForFilename(RCCommon::kActionNewFileName, counts));
    EXPECT_EQ(RCCommon::getDictionaryForFilename(RCCommon::kActionNewFileName), counts);
    const auto path = RCCommon::pathForFileName(RCCommon::kActionNewFileName);
    std::string text = *RCKeyedArchive::unarchiveRootString(path);

    struct Damage {
        const char* name;
        std::string bytes;
    };
    // Changes one character in the middle of the encrypted text. The archive around it stays well
    // formed, so the damage can only be noticed after unarchiving. Choosing B when the character
    // is already A guarantees a real change.
    std::string altered = text;
    altered[altered.size() / 2] = altered[altered.size() / 2] == 'A' ? 'B' : 'A';
    // The three damages fail at different stages: the cipher text, the archive itself, and the
    // decoded value, which in the last case is valid JSON but an array where a dictionary is
    // expected.
    const Damage damages[] = {
        { "alteredBase64", RCKeyedArchive::encode(altered) },
        { "notAnArchive", "\x01garbage" },
        { "wrongRootType", RCKeyedArchive::encode(*RCDES::encryptString("[1, 2]")) },
    };
    for (const auto& damage : damages) {
        ASSERT_TRUE(foundation::AtomicFile::write(path, damage.bytes));
        EXPECT_EQ(RCCommon::getDictionaryForFilename(RCCommon::kActionNewFileName), Value::object())
            << damage.name;
        // Counting goes on, and the unreadable file is not wiped.
        EXPECT_TRUE(RCCommon::writeActionToPlistForEventId("b")) << damage.name;
        // Only the new click is there: the count starts again from an empty dictionary and takes
        // nothing from the damaged file.
        EXPECT_EQ(RCCommon::getDictionaryForFilename(RCCommon::kActionNewFileName), (Value { { "b", "1" } }));
    }
    // The same second: the later copies take a counter.
    const std::string kept = std::string(RCCommon::kActionNewFileName) + ".unreadable-" + stamp();
    // Comparing the whole map shows that each damage left exactly one copy, with its bytes
    // unchanged, and that reading and then writing the same damaged file did not make two.
    EXPECT_EQ(unreadableCopies(RCCommon::kActionNewFileName),
        (std::map<std::string, std::string> { { kept, damages[0].bytes }, { kept + "-2", damages[1].bytes },
            { kept + "-3", damages[2].bytes } }));
}

TEST_F(RecordFilesTest, aSecondDamageKeepsTheFirstUnreadableCopy)
{
    const auto path = RCCommon::pathForFileName(RCCommon::kLaunchFileName);
    ASSERT_TRUE(foundation::AtomicFile::write(path, "first damage"));
    EXPECT_TRUE(RCCommon::writeLaunchTimeToPlist());
    // Taken before the clock moves, because the first copy is named after this moment.
    const std::string first = stamp();
    // A day, an hour, a minute and a second, so the date and every part of the time differ between
    // the two stamps and no counter is needed.
    advance(86400 + 3661);
    ASSERT_TRUE(foundation::AtomicFile::write(path, "second damage"));
    EXPECT_TRUE(RCCommon::writeLaunchTimeToPlist());
    EXPECT_EQ(unreadableCopies(RCCommon::kLaunchFileName),
        (std::map<std::string, std::string> { { "launch.archiver.unreadable-" + first, "first damage" },
            { "launch.archiver.unreadable-" + stamp(), "second damage" } }));
    // The second write found nothing readable to append to, so the array holds its own launch
    // only, not two.
    EXPECT_EQ(RCCommon::getArrayForFilename(RCCommon::kLaunchFileName).size(), 1u);
}

TEST_F(RecordFilesTest, countsAndDurationsAtTheEndOfTheIntegerRangeStopThereInsteadOfOverflowing)
{
    const std::string max = "9223372036854775807";
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    // A count at the top, counted once more and summed with the new counts.
    ASSERT_TRUE(RCCommon::saveDictionaryForFilename(RCCommon::kActionNewFileName, { { "a", max } }));
    // Counting still reports success at the limit; the value simply stays where it is.
    EXPECT_TRUE(RCCommon::writeActionToPlistForEventId("a"));
    EXPECT_EQ(RCCommon::getDictionaryForFilename(RCCommon::kActionNewFileName), (Value { { "a", max } }));
    ASSERT_TRUE(RCCommon::saveDictionaryForFilename(RCCommon::kActionOldFileName, { { "a", max } }));
    // Both files hold the maximum here, so their plain sum would need one more bit than a signed
    // 64-bit integer has. The report carries the maximum instead.
    EXPECT_EQ(RCCommon::getAction(), Value::parse(R"([{"actionID":"a","count":")" + max + R"("}])"));
    // A confirmation that carried the lowest count takes nothing off.
    RCCommon::removeActionOldFiles(
        Value::array({ { { "actionID", "a" }, { "count", "-9223372036854775808" } } }));
    // Taking off -9223372036854775808 would mean adding 2^63 to the count, which cannot be
    // represented.
    EXPECT_EQ(RCCommon::getDictionaryForFilename(RCCommon::kActionOldFileName), (Value { { "a", max } }));

    // A stint since a launch further back than any integer counts, and one
    // added to a stored duration at the top.
    auto& defaults = foundation::UserDefaults::standard();
    // A double can hold -1e300 but no 64-bit integer can. The duration is therefore held at the
    // largest value and the session_id, derived from the launch time, at the lowest.
    defaults.setDate(RCDefaultsKeys::kCurrentLaunchTime, foundation::Date::fromTimeIntervalSince1970(-1e300));
    EXPECT_TRUE(RCCommon::writeTerminateTimeToPlistForMoreOneMinute());
    Value terminates = RCCommon::getArrayForFilename(RCCommon::kTerminateFileName);
    ASSERT_EQ(terminates.size(), 1u);
    EXPECT_EQ(terminates[0]["duration"], largest);
    EXPECT_EQ(terminates[0]["session_id"], "-9223372036854775808");
    terminates[0]["duration"] = largest;
    ASSERT_TRUE(RCCommon::saveArrayForFilename(RCCommon::kTerminateFileName, terminates));
    defaults.setDate(RCDefaultsKeys::kCurrentLaunchTime, foundation::Date::now().addingTimeInterval(-5));
    // This call extends the stored record instead of appending one, so the size stays 1, and the 5
    // s since the launch time set above must not push the duration past the maximum.
    EXPECT_TRUE(RCCommon::writeTerminateTimeToPlistForUnderOneMinute());
    terminates = RCCommon::getArrayForFilename(RCCommon::kTerminateFileName);
    ASSERT_EQ(terminates.size(), 1u);
    EXPECT_EQ(terminates[0]["duration"], largest);
}

TEST_F(RecordFilesTest, filesWrittenBeforeAKeyChangeStayReadable)
{
    const Value launches
        = Value::array({ { { "date", "2026-01-02" }, { "time", "03:04:05" }, { "session_id", "1" } } });
    ASSERT_TRUE(RCCommon::saveArrayForFilename(RCCommon::kLaunchFileName, launches));
    const std::string variable = foundation::Settings::environmentName(RCSettings::kDESKey);
    // The environment now supplies the key, so the next read meets a file encrypted under the
    // former one.
    setenv(variable.c_str(), "another0key0of0twenty0eight", 1);
    EXPECT_EQ(RCCommon::getArrayForFilename(RCCommon::kLaunchFileName), launches);
    // Written again under the new key, and still read.
    ASSERT_TRUE(RCCommon::saveArrayForFilename(RCCommon::kLaunchFileName, launches));
    // This helper knows only the earlier key, so its failure shows that the file really was
    // rewritten under the new one and that the read below does not depend on the former key.
    EXPECT_FALSE(decryptWithOpenSSL(RCCommon::pathForFileName(RCCommon::kLaunchFileName)));
    EXPECT_EQ(RCCommon::getArrayForFilename(RCCommon::kLaunchFileName), launches);
    // The variable belongs to the process and would otherwise change the key for the tests that
    // follow.
    unsetenv(variable.c_str());
}

TEST_F(RecordFilesTest, countsMoveToTheOldFileWhenAReportIsBuiltAndSumAcrossFailures)
{
    for (const char* id : { "a", "a", "b" })
        RCCommon::writeActionToPlistForEventId(id);
    // Building a report also moves data: the new counts are added to the old file, where they wait
    // for a confirmation, and the new file is emptied.
    auto actions = RCCommon::getAction();
    ASSERT_TRUE(actions);
    EXPECT_EQ(*actions, Value::parse(R"([{"actionID":"a","count":"2"},{"actionID":"b","count":"1"}])"));
    EXPECT_EQ(RCCommon::getDictionaryForFilename(RCCommon::kActionNewFileName), Value::object());
    EXPECT_EQ(RCCommon::getDictionaryForFilename(RCCommon::kActionOldFileName),
        (Value { { "a", "2" }, { "b", "1" } }));

    // The report failed; one more click, a new report.
    RCCommon::writeActionToPlistForEventId("a");
    actions = RCCommon::getAction();
    // The 2 unconfirmed clicks on a in the old file and the 1 new click make 3; b had no new click
    // and stays at 1.
    EXPECT_EQ(*actions, Value::parse(R"([{"actionID":"a","count":"3"},{"actionID":"b","count":"1"}])"));

    // A confirmation takes off what it carried, and no more.
    RCCommon::writeActionToPlistForEventId("b");
    // Moves the latest click too, so the old file holds a 3 and b 2, while actions still describes
    // the earlier report with b 1. Confirming that report must leave b at 1 and drop a, whose
    // count reaches zero.
    RCCommon::getAction();
    RCCommon::removeActionOldFiles(*actions);
    EXPECT_EQ(RCCommon::getDictionaryForFilename(RCCommon::kActionOldFileName), (Value { { "b", "1" } }));
    RCCommon::removeActionOldFiles(Value::parse(R"([{"actionID":"b","count":"1"}])"));
    // Once the last count is confirmed the file itself is removed, not left behind as an empty
    // dictionary.
    EXPECT_FALSE(exists(RCCommon::kActionOldFileName));
}

TEST_F(RecordFilesTest, clicksStayInTheNewFileWhenTheOldCountsCannotBeWritten)
{
    RCCommon::writeActionToPlistForEventId("a");
    // No file may grow for a moment: the old counts' write fails.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond the size limit returns an error; the signal's default
    // action would end the test program.
    rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit none = old;
    // Only the soft limit is lowered. The hard limit is left alone, so the process may raise the
    // soft one again without privileges.
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
    // The result is kept and checked after the limit is restored, since test output redirected to
    // a file could not be written either.
    auto actions = RCCommon::getAction();
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Restored after the limit, so that no write in between can raise a fatal signal.
    std::signal(SIGXFSZ, previous);
    // The report comes back empty because the click is still in the new file; sending it now would
    // count it again in the next report.
    EXPECT_EQ(actions, Value::array());
    EXPECT_EQ(RCCommon::getDictionaryForFilename(RCCommon::kActionNewFileName), (Value { { "a", "1" } }));
    EXPECT_FALSE(exists(RCCommon::kActionOldFileName));

    // With writing possible again the same click is reported exactly once, neither lost nor
    // doubled.
    EXPECT_EQ(RCCommon::getAction(), Value::parse(R"([{"actionID":"a","count":"1"}])"));
}

TEST_F(RecordFilesTest, uidPrefersTheKeptIdentifiers)
{
    struct Case {
        const char* name;
        std::optional<std::string> advertising;
        bool tracking;
        std::optional<std::string> mac;
        std::string expected; // "#" means a random id
    };
    // The order of preference is the advertising id while tracking is allowed, then the hardware
    // address, then a random id. The placeholder address counts as no address, since it would give
    // many devices the same uid.
    const Case cases[] = {
        { "advertisingId", "6D92078A-8246-4BA4-AE5B-76104861E7DC", true, "A0:B1:C2:D3:E4:F5",
            "6D92078A-8246-4BA4-AE5B-76104861E7DC" },
        { "trackingOffUsesMac", "6D92078A-8246-4BA4-AE5B-76104861E7DC", false, "A0:B1:C2:D3:E4:F5",
            "A0:B1:C2:D3:E4:F5" },
        { "placeholderMac", std::nullopt, true, RCCommon::kMACPlaceholder, "#" },
        { "noMac", std::nullopt, true, std::nullopt, "#" },
    };
    for (const auto& c : cases) {
        // A fresh home for each case, as the uid kept by the previous case would otherwise be
        // returned again.
        testsupport::TempDir home;
        foundation::AppHome::setRoot(home.path());
        device->advertising = c.advertising;
        device->tracking = c.tracking;
        device->mac = c.mac;
        const std::string uid = RCCommon::uidString();
        // A random id is '#' and 14 digits, the first of them not zero.
        if (c.expected == "#")
            EXPECT_TRUE(std::regex_match(uid, std::regex(R"(#[1-9]\d{13})"))) << c.name << ": " << uid;
        else
            EXPECT_EQ(uid, c.expected) << c.name;
        // Kept: the same uid after the live identifiers change.
        device->advertising = "11111111-2222-3333-4444-555555555555";
        // In the cases with tracking on, the new advertising id would win if the uid were worked
        // out again, so an equal result shows that the kept one was used.
        EXPECT_EQ(RCCommon::uidString(), uid) << c.name;
    }
    // The folder of the last case is gone by now, so the root goes back to the fixture's own home
    // before teardown.
    foundation::AppHome::setRoot(home());
}

} // namespace
