// LoginSequence keeps the account module's logins in the order they were
// sent: each attempt takes the next number as its request goes out, and once
// a login has finished (its delegate told) the replies of every older attempt
// change nothing. So the newest finished login is the account, whatever order
// the replies land in. Main thread.
#pragma once

#include <cstdint>

class LoginSequence {
public:
    using Attempt = std::uint64_t;

    static LoginSequence& shared();

    // A new attempt, newer than every one before it.
    Attempt begin() { return ++m_last; }
    // Whether a newer attempt has already finished: then this one's replies change nothing.
    bool isOutdated(Attempt attempt) const { return attempt < m_finished; }
    // Records `attempt` as the newest finished login; false, and nothing
    // recorded, when it is outdated.
    bool finish(Attempt attempt);

private:
    Attempt m_last = 0;
    Attempt m_finished = 0;
};
