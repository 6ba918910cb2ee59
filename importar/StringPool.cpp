#include "importar/StringPool.h"

#include "common/UserError.h"

std::size_t StringPool::append(std::string_view s) {
    // 32-bit offsets, as in the table itself, which could not hold more text either.
    if (s.size() > UINT32_MAX - text_.size())
        throw UserError("El libro tiene más texto del que la tabla admite; no se abrió nada.");
    text_.append(s);
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    return ends_.size() - 2;
}
