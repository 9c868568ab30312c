/*
 * Picks the material index that MakeRecord passes on.
 */
#include "scene/VmPointSetMaterialBinding.h"

int32_t VmPointSetMaterialBinding::MaterialIndex(int32_t point) const
{
    // A negative point also gives 0.
    return GetBinding() == QvMaterialBinding::PER_VERTEX && point > 0 ? point : 0;
}
