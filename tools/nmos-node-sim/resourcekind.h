#pragma once

// The Node API resource collections of a node.
enum class ResourceKind { Self, Device, Source, Flow, Sender, Receiver };
