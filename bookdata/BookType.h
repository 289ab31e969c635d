// The kinds of book the app reads, as the records and the reading engine
// store them: the numbers are kept in the object store and sent to nobody, but
// stored files rely on them, so they never change.
#pragma once

enum class BookType : unsigned {
    OnlineNovel = 0,
    PrintedBook = 1,
    LocalText = 2, // a text file uploaded over Wi-Fi, keyed by its file name
};
