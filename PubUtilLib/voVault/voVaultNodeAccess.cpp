/*
 * Translates between the raw fields of vault nodes and the structures the client works with: age
 * infos, links, spawn points, state records, pictures, visit notes and marker lists. Each accessor
 * class wraps a node it reaches through fNode and keeps no decoded copy, so a reader decodes again
 * on every call and a change means reading, altering and writing back the whole field. The byte
 * and text layouts come from the format functions, the state-data library and the picture codecs.
 * Content that cannot be decoded is mostly reported through RefuseRecord, while empty fields pass
 * silently.
 */
#include "voVault/voVaultNodeAccess.h"

#include "CoreLib/crByteOrder.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "voGImage/voJPEG.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPNG.h"
#include "voNetCommon/voAgeInfoStruct.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"
#include "voStatusLog/voStatusLog.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultNodeTypes.h"

#include <cstdlib>
#include <string>

namespace {

constexpr uint8_t kPictureQuality = 70;
// Size of the byte count that the JPEG codec's stream form carries ahead of the picture;
// StuffImage cuts it off and ExtractImage puts it back.
constexpr uint32_t kJpegPrefix = 4;

// A visit field read as unsigned C-style ("0x" hexadecimal, a leading 0
// octal).
uint32_t ParseVisitNumber(const ST::string& text) {
    // Text without a leading number gives 0. "010" reads as 8 and "0x10" as 16, while "-1" wraps
    // to 4294967295, the value that stands for no language.
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 0));
}

// Writes at the stream's current position and then rewinds, so anything written before the call
// stays in front and is read first.
void Fill(crRAMStream* stream, const std::vector<uint8_t>& bytes) {
    stream->Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    stream->Rewind();
}

} // namespace

// A value the node lacks clears its flag in the record instead of being skipped, so a record used
// before does not keep claiming a value from another age.
void VaultAgeInfoNode::CopyTo(voAgeInfoStruct* info) const {
    auto text = [info](const ST::string& value, void (voAgeInfoStruct::*set)(const ST::string&),
                       uint8_t flag) {
        if (value.empty())
            info->ClearFlag(flag);
        else
            (info->*set)(value);
    };
    text(GetAgeFilename(), &voAgeInfoStruct::SetAgeFilename, voAgeInfoStruct::kHasAgeFilename);
    text(GetAgeInstanceName(), &voAgeInfoStruct::SetAgeInstanceName,
         voAgeInfoStruct::kHasAgeInstanceName);
    text(GetAgeUserDefinedName(), &voAgeInfoStruct::SetAgeUserDefinedName,
         voAgeInfoStruct::kHasAgeUserDefinedName);
    text(GetAgeDescription(), &voAgeInfoStruct::SetAgeDescription,
         voAgeInfoStruct::kHasAgeDescription);
    if (GetAgeSequenceNumber() != 0)
        info->SetAgeSequenceNumber(static_cast<uint32_t>(GetAgeSequenceNumber()));
    else
        info->ClearFlag(voAgeInfoStruct::kHasAgeSequenceNumber);
    info->SetAgeInstanceGuid(GetAgeInstanceGuid());
    // The flag is raised even for a nil instance; whoever tests it must test for nil as well, as
    // the age-link lookup does.
    info->SetFlag(voAgeInfoStruct::kHasAgeInstanceGuid);
    if (GetAgeLanguage() != -1)
        info->SetAgeLanguage(static_cast<uint32_t>(GetAgeLanguage()));
    else
        info->ClearFlag(voAgeInfoStruct::kHasAgeLanguage);
}

// Appends to the list without clearing it, so callers that want only this link's points pass an
// empty one.
void VaultAgeLinkNode::GetSpawnPoints(std::vector<voSpawnPointInfo>* out) const {
    const std::vector<uint8_t>& blob = GetSpawnPoints();
    for (voSpawnPointInfo& point : VaultReadSpawnPoints(blob.data(), blob.size()))
        out->push_back(std::move(point));
}

void VaultAgeLinkNode::SetSpawnPoints(const std::vector<voSpawnPointInfo>& points) {
    SetSpawnPoints(VaultWriteSpawnPoints(points));
}

// The title is the key: a point whose title is already held is dropped even when its name or
// camera stack differs, and the node is then not written.
void VaultAgeLinkNode::AddSpawnPoint(const voSpawnPointInfo& point) {
    std::vector<voSpawnPointInfo> points;
    GetSpawnPoints(&points);
    for (const voSpawnPointInfo& held : points)
        if (held.GetTitle() == point.GetTitle())
            return;
    points.push_back(point);
    SetSpawnPoints(points);
}

// Matches by name, unlike AddSpawnPoint, and removes every match: with "Dock" and "Pier" both
// named "Start", removing "Start" takes out both. The blob is written back only when something was
// removed.
void VaultAgeLinkNode::RemoveSpawnPoint(const ST::string& spawnPtName) {
    std::vector<voSpawnPointInfo> points;
    GetSpawnPoints(&points);
    bool removed = false;
    for (auto it = points.begin(); it != points.end();) {
        if (it->GetName() == spawnPtName) {
            it = points.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed)
        SetSpawnPoints(points);
}

bool VaultAgeLinkNode::HasSpawnPoint(const ST::string& spawnPtName) const {
    std::vector<voSpawnPointInfo> points;
    GetSpawnPoints(&points);
    for (const voSpawnPointInfo& point : points)
        if (point.GetName() == spawnPtName)
            return true;
    return false;
}

void VaultAgeLinkNode::CopyTo(voAgeLinkStruct* link) const {
    // Children are reached through the table's node for this id, so a link the table does not hold
    // counts as one without an age info. The record is then cleared whole; on success only its age
    // info part changes.
    crRef<RelVaultNode> held = VaultGetNode(fNode->GetNodeId());
    crRef<RelVaultNode> info =
        held ? held->GetChildNode(voVault::kNodeType_AgeInfo, 1) : crRef<RelVaultNode>();
    if (!info) {
        link->Clear();
        return;
    }
    VaultAgeInfoNode(info.Get()).CopyTo(link->GetAgeInfo());
}

void VaultSDLNode::SetStateDataRecord(voStateDataRecord* record, uint32_t writeOptions) {
    crRAMStream out;
    // The header must come first: GetStateDataRecord picks the description by the name and version
    // in it before it can read the record.
    record->WriteStreamHeader(&out);
    record->Write(&out, 0.f, writeOptions);
    fNode->SetBlob(1, out.GetData(), out.GetEOF());
}

// The record may arrive without a description, since the blob's header names one. An empty field
// returns false without a log line. On a later false the record may already have a new description
// or part of the data.
bool VaultSDLNode::GetStateDataRecord(voStateDataRecord* record, uint32_t readOptions) {
    const std::vector<uint8_t>& blob = GetSDLData();
    if (blob.empty())
        return false;
    crRAMStream in;
    Fill(&in, blob);
    ST::string name;
    int version = 0;
    if (!voStateDataRecord::ReadStreamHeader(&in, &name, &version)) {
        voStatusLog::RefuseRecord(
            "VaultSDLNode", ST::format("node {}: unreadable state header", fNode->GetNodeId()));
        return false;
    }
    // When the named description is not known, the one the record came with stays in use; with
    // neither, the blob is refused below.
    if (const voStateDescriptor* desc = voSDLMgr::GetInstance()->FindDescriptor(name, version))
        record->SetDescriptor(desc);
    if (!record->GetDescriptor() || !record->Read(&in, 0.f, readOptions)) {
        voStatusLog::RefuseRecord("VaultSDLNode",
                                  ST::format("node {}: unreadable state record {} version {}",
                                             fNode->GetNodeId(), name, version));
        return false;
    }
    // Reading can therefore change the node: if the header says version 3 and the record ends up
    // under version 5, the blob is written anew from the record.
    if (record->GetDescriptor()->GetVersion() != version)
        SetStateDataRecord(record, readOptions);
    return true;
}

// Makes sure the field holds a state: an empty or unreadable one is replaced by the defaults of
// the newest version of the description. Without such a description the field stays as it is.
void VaultSDLNode::InitStateDataRecord(const ST::string& sdlName, uint32_t writeOptions) {
    {
        // Takes the decoded state only to show that the field can be read, and is then dropped.
        voStateDataRecord scratch;
        // A readable record already there stays; don't log its refusal twice
        // for an empty field.
        if (!GetSDLData().empty() && GetStateDataRecord(&scratch))
            return;
    }
    const voStateDescriptor* desc =
        voSDLMgr::GetInstance()->FindDescriptor(sdlName, voSDL::kLatestVersion);
    if (!desc)
        return;
    voStateDataRecord record(desc);
    record.SetFromDefaults(false);
    SetStateDataRecord(&record, writeOptions | voSDL::kDontWriteDirtyFlag);
}

void VaultImageNode::StuffImage(const voMipmap* mipmap) {
    voJPEG::Instance().SetWriteQuality(kPictureQuality);
    crRAMStream out;
    // The codec's stream form puts a byte count before the file; the node
    // holds the file alone.
    if (mipmap && voJPEG::Instance().WriteToStream(&out, mipmap) && out.GetEOF() >= kJpegPrefix) {
        // A codec stream of 1004 bytes is stored as the 1000 bytes behind the count.
        fNode->SetBlob(1, out.GetData() + kJpegPrefix, out.GetEOF() - kJpegPrefix);
        SetImageType(voVault::kJPEG);
    } else {
        // No picture, or one that failed to encode, empties the field and resets the type
        // together, so the type never names a format for missing bytes.
        fNode->SetBlob(1, nullptr, 0);
        SetImageType(voVault::kNone);
    }
}

// Null means an empty field, a type other than JPEG or PNG, or a picture the codec could not read;
// only the last is logged. The codec's pointer is handed on as it came, with no reference taken or
// released here.
voMipmap* VaultImageNode::ExtractImage() const {
    const std::vector<uint8_t>& blob = GetImageData();
    if (blob.empty())
        return nullptr;
    crRAMStream in;
    voMipmap* image = nullptr;
    if (GetImageType() == voVault::kJPEG) {
        // Rebuilds the count the codec expects: for a 1000-byte picture the prefix is E8 03 00 00,
        // and Fill adds the picture behind it before rewinding.
        uint8_t prefix[kJpegPrefix];
        crByteOrder::PutLE32(prefix, static_cast<uint32_t>(blob.size()));
        in.Write(kJpegPrefix, prefix);
        Fill(&in, blob);
        image = voJPEG::Instance().ReadFromStream(&in);
    } else if (GetImageType() == voVault::kPNG) {
        Fill(&in, blob);
        image = voPNG::Instance().ReadFromStream(&in);
    } else {
        return nullptr;
    }
    if (!image)
        voStatusLog::RefuseRecord("VaultImageNode",
                                  ST::format("node {}: unreadable picture", fNode->GetNodeId()));
    return image;
}

// Nothing is escaped in the text, so a "|" inside a name would add a field: the description "a|b"
// makes eight, which GetVisitInfo refuses. Such a record returns false and leaves the note as it
// was.
bool VaultTextNoteNode::SetVisitInfo(const voAgeInfoStruct& info) {
    for (const ST::string* text : {&info.GetAgeFilename(), &info.GetAgeInstanceName(),
                                   &info.GetAgeUserDefinedName(), &info.GetAgeDescription()})
        if (text->find('|') >= 0)
            return false;
    VaultVisitInfo visit;
    visit.ageFilename = info.GetAgeFilename();
    visit.ageInstanceName = info.GetAgeInstanceName();
    visit.ageUserDefinedName = info.GetAgeUserDefinedName();
    visit.ageDescription = info.GetAgeDescription();
    visit.ageInstanceUuid = info.GetAgeInstanceGuid();
    visit.ageLanguage = static_cast<uint32_t>(info.GetAgeLanguage());
    visit.ageSequenceNumber = static_cast<uint32_t>(info.GetAgeSequenceNumber());
    SetNoteText(VaultWriteVisitInfo(visit));
    return true;
}

bool VaultTextNoteNode::GetVisitInfo(voAgeInfoStruct* info) const {
    // The split keeps empty fields, so each value stays at its position: "Garden||||", an
    // identifier, "|4294967295|0" still gives seven. A wrong count returns before the record is
    // touched.
    const std::vector<ST::string> fields = GetNoteText().split('|');
    if (fields.size() != kVaultVisitFields)
        return false;
    // An empty field leaves the record's own value in place, so a fresh record is needed to get
    // the note's content alone.
    if (!fields[0].empty())
        info->SetAgeFilename(fields[0]);
    if (!fields[1].empty())
        info->SetAgeInstanceName(fields[1]);
    if (!fields[2].empty())
        info->SetAgeUserDefinedName(fields[2]);
    if (!fields[3].empty())
        info->SetAgeDescription(fields[3]);
    if (!fields[4].empty())
        info->SetAgeInstanceGuid(voUUID(fields[4]));
    if (!fields[5].empty()) {
        const uint32_t language = ParseVisitNumber(fields[5]);
        if (language == 0xFFFFFFFFu)
            info->ClearFlag(voAgeInfoStruct::kHasAgeLanguage);
        else
            info->SetAgeLanguage(language);
    }
    if (!fields[6].empty()) {
        const uint32_t sequence = ParseVisitNumber(fields[6]);
        if (sequence == 0)
            info->ClearFlag(voAgeInfoStruct::kHasAgeSequenceNumber);
        else
            info->SetAgeSequenceNumber(sequence);
    }
    return true;
}

void VaultMarkerGameNode::GetMarkerData(std::vector<VaultMarker>* markers) const {
    const std::vector<uint8_t>& blob = fNode->GetBlob(1);
    // Decoding into a list of its own keeps the logged number to this node's markers, whatever the
    // caller's list already holds.
    std::vector<VaultMarker> read;
    if (!VaultReadMarkers(blob.data(), blob.size(), &read))
        voStatusLog::RefuseRecord("VaultMarkerGameNode",
                                  ST::format("node {}: marker list cut short after {} markers",
                                             fNode->GetNodeId(), read.size()));
    // Runs after a refusal too: the markers read whole before the cut are still appended.
    markers->insert(markers->end(), read.begin(), read.end());
}

// Replaces the whole list. To change one marker, read into an empty list first, since
// GetMarkerData appends.
void VaultMarkerGameNode::SetMarkerData(const std::vector<VaultMarker>& markers) {
    const std::vector<uint8_t> blob = VaultWriteMarkers(markers);
    fNode->SetBlob(1, blob.data(), blob.size());
}
