#pragma once
// Notes that keep a received file from being forgotten between its download
// and its unpacking. With the resume switch on, a whole local copy that
// carries the server's time passes for "unchanged" in every later session;
// if the session that fetched it failed, was cancelled or killed before the
// copy was unpacked, the new price list would never be used. So every
// archive the receiving steps fetch gets a note in the in folder's
// ".received" subfolder before its download starts ("fetching"), marked
// "whole" once the download has ended, and removed only when the archive has
// been unpacked and its tables put in place. A note found by a later session
// gets its file unpacked even though nothing was transferred.
//
// Each note is written under a temporary name and renamed into place, so a
// crash leaves the old note or the new one.

#include <filesystem>
#include <string>
#include <vector>

#include "exchange/UnpackKinds.h"

class TReceivedNotes {
public:
    enum class TState { None, Fetching, Whole };

    // inFolder: the data folder's "in" subfolder.
    explicit TReceivedNotes(std::filesystem::path inFolder);

    // The name of the notes' folder inside "in"; no received file may have it.
    static constexpr const char* FolderName = ".received";

    TState State(const std::string& name) const;
    // Before a download of `name` starts.
    void Fetching(const std::string& name, TUnpackKind kind);
    // After the download of `name` has ended whole (or was found whole).
    void Whole(const std::string& name, TUnpackKind kind);
    // After `name` has been taken into use, or when it is no longer wanted.
    void Remove(const std::string& name);
    // Every file noted whole, with its kind, in name order.
    std::vector<TUnpackEntry> WholeEntries() const;

private:
    void Write(const std::string& name, TUnpackKind kind, const char* state);
    std::filesystem::path NotePath(const std::string& name) const;

    std::filesystem::path folder_;
};
