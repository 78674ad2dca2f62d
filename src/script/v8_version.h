// The V8 calls whose form changes between V8 versions, in one place.
#pragma once

#include <libplatform/libplatform.h>
#include <v8.h>

inline v8::ScriptOrigin script_origin(v8::Isolate* isolate, v8::Local<v8::Value> resource_name)
{
    return v8::ScriptOrigin(isolate, resource_name);
}

inline void dispose_v8_platform() { v8::V8::DisposePlatform(); }
