// Owner locks: how a leftover is told from a file or folder that a running program still uses.
// The owner takes an exclusive flock on a descriptor of the thing and keeps that descriptor open
// while it works; the kernel drops the lock when the owner ends, however it ends (kill -9 too).
// Whoever can take the lock knows that no running program holds the thing. Process ids are not
// used: they are reused, and a program in another namespace has another one.
#pragma once
#include <string>
#include <string_view>

namespace platform {

enum class OwnerLock {
  Taken,  // held through this descriptor now
  Held,   // another open of the thing holds it
  None,   // the file system keeps no locks: nothing can be told
};
// Takes the owner's lock on fd, an open file or folder, without waiting. An owner goes on after
// Taken or None; only Taken tells a cleaner that no running program holds the thing.
OwnerLock TakeOwnerLock(int fd);

// Opens the file or folder at hostPath (a link is not followed) and takes its owner lock; the
// descriptor, which the caller closes once done with the thing, or -1 when it is gone, is held
// by a running program, cannot be opened or lies where no locks are kept.
int LockUnheld(const std::string& hostPath);

// Removes the temporaries of Replaces of hostTarget in its folder (".NAME.XXXXXX", six letters
// or digits) that no running program holds: complete files an end between their link and their
// rename left (kill -9), and partial ones. The number removed.
int RemoveLeftoverTemps(const std::string& hostTarget);

}  // namespace platform
