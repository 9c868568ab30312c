// The VRML reader's interface: sources, fields, node classes, reading,
// writing and the traversal state. Other subsystems include this header.
#pragma once

#include "vrml/QvField.h"
#include "vrml/QvFieldTable.h"
#include "vrml/QvFields.h"
#include "vrml/QvGroup.h"
#include "vrml/QvHashTable.h"
#include "vrml/QvNameRef.h"
#include "vrml/QvNode.h"
#include "vrml/QvNodes.h"
#include "vrml/QvPtrList.h"
#include "vrml/QvReader.h"
#include "vrml/QvSource.h"
#include "vrml/QvText.h"
#include "vrml/QvTraversalState.h"
#include "vrml/QvUnknownNode.h"
#include "vrml/QvWriter.h"
#include "vrml/VmNodeData.h"
#include "vrml/VmMappedFileSource.h"
#include "vrml/VmStreamSource.h"
