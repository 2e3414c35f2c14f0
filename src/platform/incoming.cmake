# Files handed over by the operating system, one running instance per user, launch arguments.
target_sources(velmo_core PRIVATE
  method_channel.h method_channel.cpp
  incoming_files.h incoming_files.cpp
  incoming_host.h incoming_host.cpp
  launch_arguments.h launch_arguments.cpp
  single_instance.h single_instance.cpp
)
