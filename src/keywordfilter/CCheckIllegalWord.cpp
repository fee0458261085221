/*
 * Checks and masks text against two word lists, one for UTF-8 text held in memory and one for GB
 * 18030 text loaded from an enciphered file. Checks return 0 when a banned word is found and 1
 * when none is. The file list is touched under its mutex; the memory list has no lock, so it must
 * be complete before other threads use the object.
 */
#include "keywordfilter/CCheckIllegalWord.h"

#include <cstdio>

#include "keywordfilter/CIllegalDataSet.h"
#include "platform/foundation/Log.h"

std::unique_ptr<icheckillegal> CreateCheckIllegal(const CBlowfish& cipher) {
    return std::make_unique<CCheckIllegalWord>(cipher);
}

// Appends to the words already present, skipping null and empty entries; a null table adds
// nothing.
int CCheckIllegalWord::LoadWordTable(const char* const* words, int count) {
    for (int i = 0; words && i < count; ++i) {
        if (!words[i] || !*words[i]) continue;
        CIllegalWord w;
        w.SetWord(words[i]);
        memory_.push_back(std::move(w));
    }
    return 0;
}

int CCheckIllegalWord::LoadWordFile(const char* path, bool deleteDamaged) {
    if (!path) return -4;
    CIllegalDataSet set;
    if (!set.LoadFromFile(path, cipher_)) {
        RC_LOGW("CCheckIllegalWord::LoadWordFile: %s is unreadable or damaged%s", path,
                deleteDamaged ? "; deleted" : "");
        if (deleteDamaged) std::remove(path);
        return -4;
    }
    // The new list is built outside the lock, so checks wait only for the final move. A load that
    // failed above has returned already, leaving the former list in force.
    std::vector<CIllegalWord> words;
    for (auto& r : set.records) {
        if (r.kind != CIllegalData::kBannedWord) continue;
        CIllegalWord w;
        w.SetWord(r.text.c_str());  // an empty text stays a word that never matches
        words.push_back(std::move(w));
    }
    platform::MutexLock lock(fileMutex_);
    file_ = std::move(words);
    return 0;
}

int CCheckIllegalWord::CheckIllegalWordInMem(const char* utf8) {
    if (!utf8) return 1;
    for (auto& w : memory_)
        if (w.MatchWord(utf8, WordEncoding::Utf8) == 0) return 0;
    return 1;
}

int CCheckIllegalWord::CheckIllegalWordInFile(const char* gb) {
    if (!gb) return 1;
    platform::MutexLock lock(fileMutex_);
    for (auto& w : file_)
        if (w.MatchWord(gb, WordEncoding::Gb18030) == 0) return 0;
    return 1;
}

// Each text is compared only with the list in its own encoding, and a hit in memory spares taking
// the lock.
int CCheckIllegalWord::CheckIllegalWord(const char* utf8, const char* gb) {
    if (CheckIllegalWordInMem(utf8) == 0) return 0;
    return CheckIllegalWordInFile(gb);
}

void CCheckIllegalWord::MaskIllegalWordInMem(char* utf8) {
    if (!utf8) return;
    for (auto& w : memory_) w.MaskWord(utf8);
}

void CCheckIllegalWord::MaskIllegalWordInFile(char* gb) {
    if (!gb) return;
    platform::MutexLock lock(fileMutex_);
    for (auto& w : file_) w.MaskWord(gb);
}

void CCheckIllegalWord::MaskIllegalWord(char* utf8, char* gb) {
    MaskIllegalWordInMem(utf8);
    MaskIllegalWordInFile(gb);
}

size_t CCheckIllegalWord::FileWordCount() {
    platform::MutexLock lock(fileMutex_);
    return file_.size();
}
