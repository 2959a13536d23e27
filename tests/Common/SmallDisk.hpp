// A small tmpfs of a test's own, for what a full disk or a folder made read-only does to a save. It
// is mounted in a mount namespace of the calling thread's (so nothing outside the test sees it) and
// unmounted when the object goes; `ready()` is false, with `why()` to skip on, where the machine
// gives no mount namespace (it takes root, CAP_SYS_ADMIN).
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <sched.h>
#include <sys/mount.h>

namespace rovantest {

class SmallDisk {
public:
    SmallDisk(std::filesystem::path at, const std::string& size) : at_(std::move(at)) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why_ = "a small tmpfs needs a mount namespace of the test's own, which takes root "
                   "(CAP_SYS_ADMIN): " +
                   std::string(std::strerror(errno));
            return;
        }
        std::filesystem::create_directories(at_);
        const std::string options = "size=" + size + ",mode=0700";
        if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why_ = "cannot mount a tmpfs on " + at_.string() + ": " + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ready() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return at_; }

    // Takes every byte left with one file, which `makeRoom` removes.
    void fill() {
        std::ofstream out(filler(), std::ios::binary);
        const std::string page(4096, 'x');
        while (out.write(page.data(), static_cast<std::streamsize>(page.size())) && out.flush()) {
        }
        // What a page could not take, byte by byte, so that no write of any size finds room.
        out.clear();
        while (out.put('x') && out.flush()) {
        }
    }
    void makeRoom() {
        std::error_code ignored;
        std::filesystem::remove(filler(), ignored);
    }
    // A read-only bind mount over the folder, as an operator would make one: what is open stays
    // open, and every file opened or made from then on is refused; `readOnly(false)` takes that
    // mount away again, and only after a `readOnly(true)`. False when the kernel refused.
    bool readOnly(bool on) {
        if (!on) return ::umount2(at_.c_str(), MNT_DETACH) == 0;
        return ::mount(at_.c_str(), at_.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }

private:
    std::filesystem::path filler() const { return at_ / "filler"; }

    std::filesystem::path at_;
    std::string why_;
    bool mounted_ = false;
};

} // namespace rovantest
