-- Read through the virtual file system: "Scripts" is mounted on Media/Scripts/.
function Greeting(name)
  return "hello, " .. name
end
