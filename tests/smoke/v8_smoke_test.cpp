// V8 from the unpacked libnode: one isolate, one context, a script compiled and run.
#include <gtest/gtest.h>
#include <libplatform/libplatform.h>
#include <v8.h>

#include <memory>

TEST(V8Smoke, RunsScriptInContextAndReturnsValue)
{
    std::unique_ptr<v8::Platform> platform = v8::platform::NewDefaultPlatform();
    v8::V8::InitializePlatform(platform.get());
    ASSERT_TRUE(v8::V8::Initialize());

    v8::Isolate::CreateParams params;
    params.array_buffer_allocator = v8::ArrayBuffer::Allocator::NewDefaultAllocator();
    v8::Isolate* isolate = v8::Isolate::New(params);
    double result = 0;
    {
        v8::Isolate::Scope isolate_scope(isolate);
        v8::HandleScope handle_scope(isolate);
        v8::Local<v8::Context> context = v8::Context::New(isolate);
        v8::Context::Scope context_scope(context);
        v8::Local<v8::String> source =
            v8::String::NewFromUtf8Literal(isolate, "var f = function(n) { return n * 7; }; f(6) + 0.5");
        v8::Local<v8::Script> script = v8::Script::Compile(context, source).ToLocalChecked();
        result = script->Run(context).ToLocalChecked()->NumberValue(context).FromJust();
    }
    isolate->Dispose();
    delete params.array_buffer_allocator;
    v8::V8::Dispose();
    v8::V8::DisposePlatform();
    EXPECT_DOUBLE_EQ(result, 42.5);
}
