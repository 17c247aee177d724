/*
 * Builds the description text field by field: padding, byte blocks and lists first compose their
 * kind, then all go through describe(), which adds the separator and the condition.
 */
#include "game/shared/RecordDescriber.h"

namespace qv {

RecordDescriber::RecordDescriber(std::string& description, NamedRecords* named)
    : m_description(description), m_named(named)
{
    m_description.clear();
}

void RecordDescriber::padding(const char* name, std::size_t bytes)
{
    describe(name, ("pad" + std::to_string(bytes)).c_str());
}

void RecordDescriber::describeBytes(const char* name, std::size_t size)
{
    describe(name, ("bytes" + std::to_string(size)).c_str());
}

void RecordDescriber::describe(const char* name, const char* kind)
{
    // A blank goes before each field but the first, so two fields give "id:u8 flags:i32".
    if (!m_description.empty())
        m_description.push_back(' ');
    m_description.append(name).append(":").append(kind);
    if (m_condition != nullptr)
        m_description.append("?").append(m_condition);
}

void RecordDescriber::describeList(const char* name, const char* countKind, const char* elementKind)
{
    describe(name, (std::string(countKind) + "[" + elementKind + "]").c_str());
}

} // namespace qv
