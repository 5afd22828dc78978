#pragma once
// Access to files the user picked and to the cache folder. On Linux there is no
// sandbox: starting access checks that the path exists and can be read (and, for
// the cache folder, written), falling back to the bookmark stored for the path.
// A URL once granted is remembered for the rest of the process.

#include <QSet>
#include <QString>
#include <QUrl>
#include <mutex>

namespace corvane {

class MSandbox {
public:
    static MSandbox& shared();

    // True when the process may use `url`. Safe from any thread; concurrent
    // calls are serialised.
    [[nodiscard]] bool startAccessing(const QUrl& url);
    // Checks the cache folder ("cache_folder") at launch and after it changes;
    // logs, and shows an alert when it can't be used.
    void restoreCacheFolderAccess();

    // The URLs granted so far (a copy).
    QSet<QUrl> securityScopedResources() const;

private:
    MSandbox() = default;

    mutable std::mutex mutex_;
    QSet<QUrl> securityScopedResources_;
};

}  // namespace corvane
