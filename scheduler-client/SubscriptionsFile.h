#pragma once

#include <cstddef>
#include <string>

// The scheduler's subscriptions file, as cupsd writes it: comment and setting lines, and one
// block per subscription, from "<Subscription N>" to "</Subscription>", with a "Recipient URI"
// line for a subscription that starts a notifier. The scheduler reads it only when it starts and
// rewrites it whole, so the file may be changed only while no scheduler runs.
// libzrk-ipp-tools reads the same file by a rule of its own (ipp-tools/Exports.cpp): any
// occurrence of "zrk-notifier://" counts there, which is its interface; the blocks here are the
// subscriptions as the scheduler keeps them, which is what removing them needs.
namespace AgentUnix::SubscriptionsFile {

// True for a recipient URI that makes the scheduler start zrk-notifier: its scheme is the
// notifier's name, in any case.
bool IsNotifierRecipient(const std::string& uri);

struct Filtered {
  std::string content;      // the text without the blocks of zrk-notifier's subscriptions
  std::size_t removed = 0;  // how many blocks were left out
};

// The file's text without the blocks whose recipient starts zrk-notifier. Every other line stays
// as it was, byte for byte, and so does the order of what stays.
Filtered WithoutNotifierSubscriptions(const std::string& content);

// Rewrites the file without those blocks, keeping its owner and mode: the new text is written
// beside it and renamed over it, so a reader sees either the old or the new file whole. A file
// that is missing, or that holds no such block, is left as it is. Returns how many blocks were
// removed; throws std::runtime_error, with the path and the cause, when the file cannot be read
// or replaced.
std::size_t RemoveNotifierSubscriptions(const std::string& path);

// True when the file holds a block of a subscription that would start zrk-notifier. A missing
// file holds none; an unreadable one throws, as above.
bool NamesNotifierSubscription(const std::string& path);

// The same for what only tells of the file, never changes it: an unreadable file, which root alone
// may read, counts as naming none.
bool NamesNotifierSubscriptionIfReadable(const std::string& path);

}  // namespace AgentUnix::SubscriptionsFile
