/*
 * Moves the finished mark only forward: after finish(3), finish(2) returns false, finish(3) true.
 */
#include "account/session/LoginSequence.h"

LoginSequence& LoginSequence::shared()
{
    static LoginSequence sequence;
    return sequence;
}

bool LoginSequence::finish(Attempt attempt)
{
    if (isOutdated(attempt))
        return false;
    m_finished = attempt;
    return true;
}
