#pragma once
// The back-end's application error codes: the `code` of an error answer.

namespace tarvenon::protocol::backendcode {

inline constexpr int invalidParameters = 1400;
inline constexpr int tooLarge = 1401;
inline constexpr int noSuchRoute = 1404;
inline constexpr int tooManyRequests = 1429;
inline constexpr int internalError = 1500;
// The storage could not be reached; nothing was done and the session still holds.
inline constexpr int storageUnavailable = 1503;
// The storage is full; nothing was written. Deletions still go through.
inline constexpr int storageFull = 1507;
inline constexpr int userNotFound = 2000;
inline constexpr int userNameTaken = 2001;
inline constexpr int wrongPassword = 2002;
inline constexpr int noSession = 2003;
inline constexpr int emailNotFound = 2004;
inline constexpr int emailTaken = 2005;
inline constexpr int noUserMatches = 2006;
inline constexpr int noSuchDocument = 2601;
inline constexpr int documentNotOwned = 2602;
inline constexpr int buddyNotFound = 4600;
inline constexpr int noSuchFriendRequest = 4601;
inline constexpr int noFriendRequests = 4602;
inline constexpr int requestToSelf = 4603;
inline constexpr int noFriends = 4604;
inline constexpr int alreadyFriends = 4605;

}  // namespace tarvenon::protocol::backendcode
