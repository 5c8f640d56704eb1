#pragma once

class DevArgs;
class QTextStream;
struct VoxelScene;

// "voxel … --view": the scene in the 3D view, either driven by a script of
// pointer actions ("--script 'hover:X,Y;click:X,Y'", printing the block each
// one names), shown in fly mode to try by hand ("--show") or saved as a
// picture of its first frame ("--png FILE").
int runVoxelView(const VoxelScene& scene, const DevArgs& args, QTextStream& out, QTextStream& err);
