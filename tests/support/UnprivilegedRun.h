#pragma once

#include <QString>

#include <functional>

// Runs work as a user without privileges sees the file system: where this process is root
// (as in CI), which ignores the permission bits of files and folders, in a child process that
// has given up root for the user "nobody" (65534); otherwise right here. What `work` returns
// comes back; a child that could not give up root, or ended without an answer, gives a text
// starting with "not run: ".
class UnprivilegedRun {
  public:
    static constexpr unsigned kUser = 65534;

    static QString run(const std::function<QString()>& work);

    // Where this process is root: gives `path` and everything under it to that user, so the
    // work can use what the test made. Otherwise nothing.
    static void handOver(const QString& path);
};
