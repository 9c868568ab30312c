// The scene renderer's interface: the render context and its host, render
// instances, actions, traversal states, per-node data, shapes, cameras,
// lights, boxes and world loading. Other subsystems include this header.
#pragma once

#include "scene/VmAction.h"
#include "scene/VmAnchor.h"
#include "scene/VmBBox.h"
#include "scene/VmCameraData.h"
#include "scene/VmCreaseNormals.h"
#include "scene/VmInstance.h"
#include "scene/VmLight.h"
#include "scene/VmLoadRequest.h"
#include "scene/VmMatrix4.h"
#include "scene/VmNodeDataKinds.h"
#include "scene/VmNodeMatrix.h"
#include "scene/VmRandom.h"
#include "scene/VmRenderContext.h"
#include "scene/VmRenderHost.h"
#include "scene/VmShape.h"
#include "scene/VmShapeAttributes.h"
#include "scene/VmTextureData.h"
#include "scene/VmTraversalState.h"
#include "scene/VmTriangulator.h"
#include "scene/VmUrlRequest.h"
