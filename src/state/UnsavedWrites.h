#pragma once

#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The writes of the open save that are not in it yet, in the order the game
// made them: those written in the transaction that is open (they go in with
// its commit) and those a refusal holds out of the save (written again, in
// their order, at the start of every later transaction). Replayed in that
// order, they bring the save to the game's state as it is now, so nothing
// later ever goes in ahead of them. The log keeps its own rules: which
// writes a later one replaces, which wait behind a row's insert, and which
// are held or written again once a commit is refused or its transaction
// ends without it. SaveDatabase says when they are written, and what
// becomes of a write that ends the transaction itself (left out of it, or
// dropped); its header has the rules of the whole.
class UnsavedWrites {
public:
    // Runs the write again; SQLite's step result.
    using Step = std::function<int()>;

    struct Entry {
        std::string target;  // one key of a key-value table, one mark or move of one row, one new row
        std::string part;    // the part of the game, as the player knows it
        std::string reason;  // of its first refusal; empty while never refused
        Step step;
        std::optional<std::string> value;  // a key's value, for the reads meanwhile
        std::string after;     // the target of its row's own insert, which goes in first
        bool readsSave = false;  // what it writes depends on what the save holds (a copy, a script's text)
        bool scriptText = false;  // a script's SQL text: a failure of it is its own, never held
        bool inCommit = false;   // written inside the commit that is open
        int order = 0;           // of the first refusal: the order in which parts are named
        int sequence = 0;        // the order made
    };

    // A write made: it goes last. The earlier writes of `replaced` (its own
    // target among them) that come after the last write that reads the save
    // are dropped: it writes over them whatever they were. A dropped write of
    // its own target hands it the order and reason of its first refusal.
    // Returns the number it was made under.
    int add(Entry entry, const std::vector<std::string>& replaced);
    // The write made under that number is gone: the game took it back.
    void drop(int sequence);
    // What became of a held write written again.
    enum class Replay {
        Written,  // it is in the open commit
        Held,     // it stays out of the save
        Stop,     // nothing more is tried
    };
    // Each write held out of the save, in its order, except a change whose
    // row's own insert stays out: it waits behind it, passed over. `write`
    // writes it again and says what became of it.
    void writeAgain(const std::function<Replay(const Entry&)>& write);
    // Every write of the open commit, and every one not yet refused, is
    // held out of the save, refused for `reason` (each keeps the reason of
    // an earlier refusal).
    void rollBack(const std::string& reason);
    // The open transaction ended without its commit, through no refusal of
    // the disk: its writes are out of the save again, each as it was before
    // (one never refused stays so, to be written again at once).
    void reopen();
    // The open commit went in: its writes are in the save.
    void committed();
    void hold(Entry& entry, const std::string& reason);
    // Every held write whose target `gone` names.
    void forgetIf(const std::function<bool(const std::string& target)>& gone);
    void clear();

    bool empty() const { return entries_.empty(); }
    // Nothing is held out of the save (the open commit aside).
    bool nothingHeld() const;
    // The latest write of the target while it is held out of the save; null
    // when there is none or it is in the open commit (reads find it there).
    const Entry* shown(const std::string& target) const;
    // Whether a write of the target made before `sequence` (any, by
    // default) is the latest of it and held out of the save.
    bool heldOut(const std::string& target, int sequence = 0) const {
        const Entry* entry = shown(target);
        return entry && (sequence == 0 || entry->sequence < sequence);
    }
    // "the mail (mail refused), the files (database or disk is full)": each
    // part held once, in the order first refused, with its first reason.
    // With `withOpen`, the writes of the open transaction count as held too
    // (it is rolled back, not committed).
    std::string describe(bool withOpen = false) const;

private:
    void reindex();

    std::list<Entry> entries_;
    std::map<std::string, std::list<Entry>::iterator> latest_;
    int made_ = 0;
    int refusals_ = 0;
    // Nothing made up to this write that reads the save is dropped by a later write.
    int lastReader_ = 0;
};
