# The glue the packer appends to every script-modifier script of the run's
# data set: the engine asks it for the script's block id and its one
# instance, hands it the modifier's parameters, and lets the instance go
# when the modifier does. glue_name is set by the engine: the script's class
# is named like the script file.
glue_inst = None
glue_params = []


def glue_getBlockID():
    return globals().get('kBlockID')


def glue_getInst():
    global glue_inst
    cls = globals().get(glue_name)
    if glue_inst is None and cls is not None:
        glue_inst = cls()
    return glue_inst


def glue_setParam(id, value):
    glue_params.append((id, value))


def glue_isNamedAttribute(id):
    return 0


def glue_delInst():
    global glue_inst
    glue_inst = None
