// Another user in a child process forked from a test that runs as root: the
// effective user becomes AnotherUid, keeping only the right to pass file modes
// (so that it can reach the test's own folders). Only system calls: safe in the
// child of a process with threads.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

inline constexpr uid_t kAnotherUid = 65534;

// False when such a user cannot be arranged here (not root).
inline bool BecomeAnotherUser()
{
    if (::syscall(SYS_setresuid, -1, kAnotherUid, -1) != 0)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    if (::syscall(SYS_capget, &header, caps) != 0)
        return false;
    caps[0].effective |= 1u << CAP_DAC_OVERRIDE;
    return ::syscall(SYS_capset, &header, caps) == 0;
}
