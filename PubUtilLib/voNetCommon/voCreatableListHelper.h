// voCreatableListHelper: a small bag of creatables keyed by 16-bit ids, the
// argument list of vault notifications and linking commands.
//
// The helper owns the items it made or was given to manage (it holds their
// one reference and releases it when the item is removed or replaced, when
// the list is read anew and when the helper goes); it may also map items it
// only borrows. Items stream in ascending id order as one block that is
// zlib-compressed when compression is wanted and the block is larger than
// the threshold. The first Write builds the record and keeps its bytes;
// every later Write sends the same bytes again, whatever changed since, so
// a message written for several receivers carries one argument list.
//
// A record from outside is checked before anything is allocated: sizes
// larger than the bytes left, a block that does not inflate, an item of a
// class the factory cannot make or an item that runs past its block drop
// the whole list, with a line in the log. A plain block is read in place
// and lists nested more than kMaxNesting deep are refused, so neither the
// memory nor the stack a record costs grows with its nesting.
#pragma once

#include "CoreLib/stString.h"
#include "voCreatable.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class voCreatableListHelper : public voCreatable {
    VO_CREATABLE(voCreatableListHelper, voCreatable)
public:
    enum Flags : uint8_t {
        kWantCompression = 0x01, // compress a block above the threshold
        kCompressed = 0x02,      // the block was written compressed
        kWritten = 0x04,         // fWritten holds the record
    };
    static constexpr uint32_t kDefaultCompressionThreshold = 255;
    // Levels of lists held as items of lists, the outermost list counting
    // as one: a record nesting them deeper is refused whole.
    static constexpr int kMaxNesting = 16;

    voCreatableListHelper() = default;
    ~voCreatableListHelper() override;
    voCreatableListHelper(const voCreatableListHelper&) = delete;
    voCreatableListHelper& operator=(const voCreatableListHelper&) = delete;

    // Adding items; each first removes any item under the id. AddItem with
    // manageItem takes over the caller's reference on item; without it the
    // item is borrowed and must outlive its place in the list.
    void AddItem(uint16_t id, voCreatable* item, bool manageItem);
    // A generic value holding an integer / a text.
    void AddInt(uint16_t id, int32_t value);
    void AddString(uint16_t id, const ST::string& text);
    // Releases the item under id when the helper owns it and unmaps the id.
    void RemoveItem(uint16_t id);

    // Looking items up. GetInt gives 0 for a missing id or an item that is
    // not a generic value, parses the text of a kAny value (C prefixes for
    // the base) and otherwise gives the value as an integer; GetString gives
    // the value as text, empty when there is none.
    voCreatable* GetItem(uint16_t id) const;
    bool ItemExists(uint16_t id) const { return fItems.count(id) != 0; }
    size_t GetNumItems() const { return fItems.size(); }
    const std::map<uint16_t, voCreatable*>& GetItems() const { return fItems; }
    int32_t GetInt(uint16_t id) const;
    ST::string GetString(uint16_t id) const;

    // Compression
    void SetWantCompression(bool want);
    bool WantCompression() const { return (fFlags & kWantCompression) != 0; }
    uint32_t GetCompressionThreshold() const { return fCompressionThreshold; }
    void SetCompressionThreshold(uint32_t bytes) { fCompressionThreshold = bytes; }
    uint8_t GetFlags() const { return fFlags; }

    // Record: u8 flags (want, compressed), u32 block size, when compressed
    // u32 compressed size, then the block (compressed or plain): u16 item
    // count, then per item u16 id, u16 class index and the item's record.
    // The resource manager is handed to the items.
    void Read(crStream* stream, crResMgr* mgr) override { ReadChecked(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override;
    // Read, telling whether the list was taken: false (logged, no items)
    // for a refused record.
    bool ReadChecked(crStream* stream, crResMgr* mgr);

private:
    // Releases every owned item and empties both lists; flags and the kept
    // record stay.
    void IClearItems();
    bool IRefuse(const ST::string& reason);
    bool IReadItem(voCreatable* item, crStream* view, crResMgr* mgr);
    // The item block of size bytes at the view's position.
    bool IParseBlock(crStream* view, uint32_t size, crResMgr* mgr);

    uint8_t fFlags = kWantCompression;
    std::map<uint16_t, voCreatable*> fItems; // by id; owned or borrowed
    std::vector<voCreatable*> fManagedItems; // the owned ones, one reference each
    uint32_t fCompressionThreshold = kDefaultCompressionThreshold; // never streamed
    std::vector<uint8_t> fWritten; // the record, after the first write
};
