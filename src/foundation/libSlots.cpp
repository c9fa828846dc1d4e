/*
 * Maps library slots to fixed identifiers for two panel families and describes the smartphone page
 * templates. Each family has a table of 32 identifier strings whose position is the slot. Slot
 * lookups check the range before indexing, and identifier lookups scan the table in slot order.
 * The four template rows are found by number or by exact name, and the outputs are filled only
 * when a row matches.
 */
#include "libSlots.h"

namespace {

// Returns an owned QString built from the table's Latin-1 text, so the caller never holds the
// table's pointer.
QString guidAt(const std::array<const char *, kLibSlots> &table, int slot)
{
    // Taken as unsigned, a negative slot is out of range as well.
    if (unsigned(slot) >= unsigned(kLibSlots))
        return QString();
    return QString::fromLatin1(table[size_t(slot)]);
}

// Compares whole strings, ignoring letter case only, so an identifier written without its braces
// matches no slot.
int slotOf(const std::array<const char *, kLibSlots> &table, const QString &guid)
{
    // Scans in slot order and stops at the first match, giving -1 after all 32 slots fail.
    for (int slot = 0; slot < kLibSlots; ++slot) {
        if (guid.compare(QLatin1String(table[size_t(slot)]), Qt::CaseInsensitive) == 0)
            return slot;
    }
    return -1;
}

} // namespace

// The position in this table is the slot number, so moving an entry changes which library a slot
// names in the model, the files and the device.
const std::array<const char *, kLibSlots> pnlLibGuidTable = {
    "{5F9F6143-8253-4BB1-9087-7D4C02B77E17}",
    "{F7C4B510-C061-4232-B0DD-D02410B9C25A}",
    "{8EDC5600-3976-4EEC-A929-EB5AF799C809}",
    "{148D67A6-0375-4BCD-AE95-6279DFB8BF94}",
    "{70AB3850-932D-4465-9469-60B283FEA709}",
    "{076DCF5B-FFF8-49B2-9992-679EA68F13E4}",
    "{EC99E205-7F08-4842-9A5B-09CC9C5636EB}",
    "{6306FEF3-4F19-43F0-BB33-CFABB519882B}",
    "{90431B47-4478-4135-B97D-CCF6067DBB37}",
    "{8F4FB8FC-8252-4B06-9D5E-1EA0A48423D4}",
    "{96D1FB5D-DE04-4235-9405-7F4F9C2DA280}",
    "{A71ABEF3-17B3-41F4-9144-F9C4F8CBB0B8}",
    "{E2907F95-59A9-4B52-AC6A-81D5B2A005DC}",
    "{EABC6382-3C0B-40A6-B8A1-FF2CEE25BB5E}",
    "{F2EC1ABF-6518-4A58-AB33-F864ED567C72}",
    "{A7E793E4-1FD3-487D-800A-187ED76671B7}",
    "{59797DF0-5B8B-4D73-957E-A55E20B54363}",
    "{E0FED585-0BD6-4C4C-A61F-3A9F9D7762BC}",
    "{AC1DAF8A-A316-4EBE-BC36-148AED89167B}",
    "{D86D1F5C-E8DB-4541-AADA-AC593911C3DB}",
    "{1039EB8B-A79F-428B-856C-DAAEB104DFAD}",
    "{5E131197-AC20-498A-890C-62D95070CB52}",
    "{D3EEA1D6-0CA2-471B-B942-02D9FFEEBB33}",
    "{871C3F03-25CB-42D5-BEB2-5965C59959D0}",
    "{FFAA9A15-603D-4512-9156-9D57E2520485}",
    "{9EA8991D-4F5A-4402-BB20-A62871911771}",
    "{E031BD18-A0F7-4B37-998E-6B6A219DD36C}",
    "{2AD5FCA2-9072-4EC2-8376-96EC5E720B7D}",
    "{69BB570D-156D-45A2-83C8-BECC132043E9}",
    "{FBE1B2F0-5B96-4DC5-895E-DA2A1EC0AE18}",
    "{A5564FEF-D4D8-4F70-9170-456F8681026B}",
    "{52F792AB-90B3-4E24-8C0B-16C3052FF960}",
};

// The same slot-to-identifier rule for the other family; its slots are numbered independently of
// the table above.
const std::array<const char *, kLibSlots> scpLibGuidTable = {
    "{5ACBB824-EC6C-4453-A2D9-CCA6F5212865}",
    "{19723E20-AB46-4C28-8CC5-DEB29ADDDB33}",
    "{5646C7F4-C50D-42A8-9077-879016CC9B97}",
    "{EA8652A5-4573-422B-AB2C-1A4F2B7B9ECA}",
    "{EDC828C8-8ABE-4670-BBB9-A056A13EB3D8}",
    "{4435C0AB-DB6C-4457-89D9-19989119940B}",
    "{5DA8091E-5F9A-49B0-A9C6-518D930D9EB0}",
    "{C128D926-1549-4430-967C-FAC2CDCC7F57}",
    "{449F2F77-E75D-4692-AD7C-2F95DADF7C29}",
    "{3449A7E7-46CB-41E6-BCCA-1B522B55B5E0}",
    "{6F8E9598-1F3F-4964-9CAE-A7A58D78F86D}",
    "{E7C0C2EC-7385-4C5D-98B0-75B7BA138EA6}",
    "{CB44BA46-7BFD-4E32-8551-2F4E2D128211}",
    "{8E21E4CD-0D66-4E4A-A2B8-7A56F9436EC4}",
    "{E0F591BB-3BE2-47B3-96FD-FAC14BF20128}",
    "{755C3C00-197B-4392-9DA6-644054CB107F}",
    "{75137911-5E72-4FC6-BD8E-E15C72518C4C}",
    "{7A1068B0-2B25-4EE1-8448-DBC5EC3E66A4}",
    "{33A18A0A-8A16-4F99-8EC7-D0C6CAC37EC7}",
    "{21F25CEA-FE2B-4AEA-9A69-66C14C07790F}",
    "{A7883BEE-C69A-4C43-9B86-8A033B5D796B}",
    "{6824B71C-4162-4EB8-9C94-6E3DFB2C7400}",
    "{6A2BB138-DC2F-4D31-AB73-F56EE18AD3FE}",
    "{B5C9F34B-4927-4247-9492-1EE458ED1601}",
    "{68524529-D5D5-4DD3-A697-890E3F545C7E}",
    "{C512AF0E-5984-492C-A3F8-360FC33D74EC}",
    "{54EFDF1B-A07D-42E7-9A57-82396EA75ED3}",
    "{6D2F7CC4-C7D5-4F88-9DD8-73C0CFA14979}",
    "{FC806276-FFBE-44E7-9B83-DF3F48A4DFF1}",
    "{68F22C28-2856-446E-99E3-AA58537D6BD0}",
    "{7DC05306-960C-45BE-A252-9C350399A1C1}",
    "{D140AAE4-E300-46C0-8B26-7F4E72886AE2}",
};

// Fields are name, number, switches, levels; number 1 is "template1" with 4 switches and 1 level,
// a page list of 5 items.
const std::array<scpTemplate, 4> scpTemplateTable = {{
    {"template0", 0, 4, 4},
    {"template1", 1, 4, 1},
    {"template2", 2, 4, 0},
    {"template3", 3, 8, 0},
}};

QString pnlLibGuid(int slot)
{
    return guidAt(pnlLibGuidTable, slot);
}

QString scpLibGuid(int slot)
{
    return guidAt(scpLibGuidTable, slot);
}

int pnlLibIndex(const QString &guid)
{
    return slotOf(pnlLibGuidTable, guid);
}

int scpLibIndex(const QString &guid)
{
    return slotOf(scpLibGuidTable, guid);
}

// Equals kLibSlots, 32, the size of both tables.
int libSlotCount()
{
    return kLibSlots;
}

// The row is found by its number field, not by its position in the table; the first matching row
// wins.
bool scpTemplateName(qint32 number, QString &name, quint16 &switches, quint16 &levels)
{
    for (const scpTemplate &row : scpTemplateTable) {
        if (row.number == number) {
            name = QString::fromLatin1(row.name);
            switches = row.switches;
            levels = row.levels;
            return true;
        }
    }
    return false;
}

// The match is exact, so "Template0" finds no row. The number is narrowed to quint16, and every
// number in the table fits.
bool scpTemplateNo(const QString &name, quint16 &number, quint16 &switches, quint16 &levels)
{
    for (const scpTemplate &row : scpTemplateTable) {
        if (name == QLatin1String(row.name)) {
            number = quint16(row.number);
            switches = row.switches;
            levels = row.levels;
            return true;
        }
    }
    return false;
}
