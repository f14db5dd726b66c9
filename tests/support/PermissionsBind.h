// Makes file permissions bind the calling thread even when the tests run as
// root (as they do in CI): root passes every permission check through two
// capabilities, which this takes out of the thread's effective set while it
// lives and puts back afterwards. For anyone else it changes nothing.
#pragma once

#ifdef _WIN32

// Windows: a read-only file binds every user alike, and a folder's
// read-only mark does not bar writing in it at all (the tests that rely on
// one find that out and skip): nothing to take away.
class PermissionsBind {
public:
    PermissionsBind() {}
};

// No umask there: private files take the access list of the user's folders.
struct PermissiveUmask {};

#else

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

class PermissionsBind {
public:
    PermissionsBind()
    {
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            reduced[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        active_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~PermissionsBind()
    {
        if (active_)
            syscall(SYS_capset, &header_, saved_);
    }
    PermissionsBind(const PermissionsBind&) = delete;
    PermissionsBind& operator=(const PermissionsBind&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

// A permissive umask while it lives: what a file gets must not depend on it.
class PermissiveUmask {
public:
    PermissiveUmask()
        : previous_(::umask(0))
    {
    }
    ~PermissiveUmask() { ::umask(previous_); }
    PermissiveUmask(const PermissiveUmask&) = delete;
    PermissiveUmask& operator=(const PermissiveUmask&) = delete;

private:
    mode_t previous_;
};

#endif
