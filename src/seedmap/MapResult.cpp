#include "seedmap/MapResult.h"

void registerMapMetaTypes()
{
    qRegisterMetaType<StructureHit>("StructureHit");
    qRegisterMetaType<QList<StructureHit>>("QList<StructureHit>");
    qRegisterMetaType<MapResult>("MapResult");
    qRegisterMetaType<QList<MapResult>>("QList<MapResult>");
}
