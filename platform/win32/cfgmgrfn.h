// Pointer types of the configuration manager's device-tree calls, which a program looks up
// by name with GetProcAddress. Ours on both grounds: no SDK header names them. They take
// the calls' own declarations, calling convention included; include after those.
#pragma once

typedef decltype(&CM_Get_Child) PFN_CM_GET_CHILD;
typedef decltype(&CM_Get_Sibling) PFN_CM_GET_SIBLING;
typedef decltype(&CM_Get_Device_IDA) PFN_CM_GET_DEVICE_IDA;
